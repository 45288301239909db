// Has the command interpreter carry out one command.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace newgame {

// The interpreter's command line holds at most 127 characters, "/C " and the command text:
// the length of a DOS command line, kept on every platform, so that a command that one
// build carries out every build does.
constexpr std::size_t COMMAND_LINE_LIMIT = 127;
constexpr std::string_view COMMAND_SWITCH = "/C ";
constexpr std::size_t COMMAND_TEXT_LIMIT = COMMAND_LINE_LIMIT - COMMAND_SWITCH.size(); // 124

// Starts the interpreter with "/C" and the text, waits for it, and stops the run when it
// could not be started. What the command did or printed is not examined.
void run_shell_command(std::string_view command_text,
                       const std::source_location& where = std::source_location::current());

// The rest of the first environment entry that begins with exactly "COMSPEC=".
std::optional<std::string> comspec_from_environment(const char* const* environment);

enum class InterpreterStart : std::uint8_t { started, out_of_memory, cannot_start };

// Platform part: starts the interpreter (the COMSPEC one, or the platform's default when
// there is none) with "/C" and the command text, and waits until it has ended.
InterpreterStart start_interpreter_and_wait(const std::optional<std::string>& comspec,
                                            std::string_view command_text);
// The process environment as a null-terminated list of "NAME=value" entries.
const char* const* process_environment();

} // namespace newgame
