// The command line with which the Windows build starts its interpreter, in UTF-16 as
// CreateProcessW takes it.
#pragma once

#include "platform/shell.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace newgame {

// The longest interpreter path that Windows starts a program from: CreateProcessW takes the
// program file by a path of at most MAX_PATH (260) characters with its terminator. A longer
// COMSPEC is refused before anything is started; the command line then stays below 400
// characters, far below both the 32,767 that CreateProcessW takes and the program paths
// from about 1,035 characters on at which CreateProcessW under Wine 8 overflows its stack
// (in GetLongPathNameW) and ends the program unreported.
constexpr std::size_t INTERPRETER_PATH_LIMIT = 259;
// The longest command line the run builds, with its terminator: the quoted path, the switches
// and a command text, whose every byte gives at most one UTF-16 unit.
constexpr std::size_t INTERPRETER_LINE_LIMIT =
    2 + INTERPRETER_PATH_LIMIT + std::u16string_view(u" /D /C ").size() + COMMAND_TEXT_LIMIT + 1;

// The interpreter's path as it is started, in place: the name that the walk checked, on which
// a '/' separates like '\', with every '/' written as '\', so that Windows starts the very file
// that was checked and the interpreter gets its own name as Windows writes it. A name in the
// \\?\ form, which Windows takes as it stands, cannot hold a '/' there: false.
bool interpreter_path_as_started(std::span<char16_t> path);

// Whether the path can name the interpreter at all: fully qualified (is_fully_qualified_path), not
// longer than Windows starts, and quotable as the first word of the command line (no Windows name
// holds a quote).
bool startable_interpreter_path(std::u16string_view path);

// The interpreter's name in quotes, as cmd.exe and every C runtime expect their own name
// before the switches; then "/D" for the system's own cmd.exe, so that no AutoRun entry runs
// before the command; then "/C" and the text. An empty text gives no switches at all. The
// line goes into the buffer with a terminator; its length is returned, or TEXT_TOO_LONG (with
// an empty line) when it does not fit.
std::size_t interpreter_command_line(std::u16string_view interpreter, bool system_interpreter,
                                     std::string_view command_text, std::span<char16_t> into);

} // namespace newgame
