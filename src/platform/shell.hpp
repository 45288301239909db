// Has the command interpreter carry out one command.
#pragma once

#include NEWGAME_PATH_LIMITS_HEADER

#include <cstdint>
#include <source_location>
#include <span>
#include <string_view>

namespace newgame {

// The interpreter's command line holds at most 127 characters, "/C " and the command text:
// the length of a DOS command line, kept on every platform, so that a command that one
// build carries out every build does.
constexpr std::size_t COMMAND_LINE_LIMIT = 127;
constexpr std::string_view COMMAND_SWITCH = "/C ";
constexpr std::size_t COMMAND_TEXT_LIMIT = COMMAND_LINE_LIMIT - COMMAND_SWITCH.size(); // 124

// The interpreter as start-up chose it, before anything waited: its absolute name, checked
// so that no player can put another program there (check_trusted_program).
struct ChosenInterpreter {
    bool accepted = false;
    bool shipped = false; // the platform's own interpreter, not one that COMSPEC names
    char path[PATH_TEXT_LIMIT]{};
};

// Finds and checks the interpreter: the one COMSPEC names (an absolute name only), or the
// platform's own. A refused one is reported by run_shell_command, as one that cannot start.
void choose_interpreter();
const ChosenInterpreter& chosen_interpreter();

// Starts the chosen interpreter with "/C" and the text, waits for it, and stops the run when it
// could not be started. What the command did or printed is not examined.
void run_shell_command(std::string_view command_text,
                       const std::source_location& where = std::source_location::current());

// The rest of the first environment entry that begins with exactly "COMSPEC=", or nullptr.
const char* comspec_from_environment(const char* const* environment);
// The rest of the first entry that begins with exactly the name and "=", or nullptr.
const char* environment_value(const char* const* environment, std::string_view name_and_equals);

enum class InterpreterStart : std::uint8_t { started, out_of_memory, cannot_start };

// System primitive: the platform's own interpreter, at the place numbered `candidate` (from 0) of
// those where it may stand, as an absolute name; false when there are no more places.
bool default_interpreter_path(int candidate, std::span<char> into);
// System primitive: starts the interpreter with "/C" and the command text, at most
// COMMAND_TEXT_LIMIT long (run_shell_command refuses a longer one first), and waits until it
// has ended.
InterpreterStart start_interpreter_and_wait(const ChosenInterpreter& interpreter,
                                            std::string_view command_text);
// Platform part: the value of the process's COMSPEC entry, found by comspec_from_environment's
// rule, or nullptr. A value too long for a FixedInterpreter's path may come back cut, but never
// shorter than that path can hold, so that it is refused all the same.
const char* process_comspec();
// The process environment as a null-terminated list of "NAME=value" entries (Linux, Windows;
// DOS searches its own block in place).
const char* const* process_environment();

} // namespace newgame
