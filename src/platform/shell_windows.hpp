// The command line with which the Windows build starts its interpreter.
#pragma once

#include <string>
#include <string_view>

namespace newgame {

// The interpreter's name in quotes, as cmd.exe and every C runtime expect their own name
// before the switches; then "/D" for the system's own cmd.exe, so that no AutoRun entry runs
// before the command; then "/C" and the text. An empty text gives no switches at all.
std::wstring interpreter_command_line(std::wstring_view interpreter, bool system_interpreter,
                                      std::string_view command_text);

} // namespace newgame
