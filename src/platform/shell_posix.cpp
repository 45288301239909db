#include "platform/shell.hpp"

extern char** environ;

namespace newgame {

const char* const* process_environment() {
    return environ;
}

// Filled in with the command interpreter of the run environment.
InterpreterStart start_interpreter_and_wait(const std::optional<std::string>&, std::string_view) {
    return InterpreterStart::started;
}

} // namespace newgame
