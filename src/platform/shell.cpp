#include "platform/shell.hpp"

#include "platform/failure.hpp"

#include <cstring>

namespace newgame {

std::optional<std::string> comspec_from_environment(const char* const* environment) {
    constexpr std::string_view NAME = "COMSPEC=";
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, NAME.data(), NAME.size()) == 0) {
            return std::string(*entry + NAME.size());
        }
    }
    return std::nullopt;
}

void run_shell_command(std::string_view command_text, const std::source_location& where) {
    if (command_text.size() > COMMAND_TEXT_LIMIT) {
        fail_run(FailureCode::illegal_function_call, where);
    }
    const InterpreterStart outcome =
        start_interpreter_and_wait(comspec_from_environment(process_environment()), command_text);
    if (outcome == InterpreterStart::out_of_memory) {
        fail_run(FailureCode::out_of_memory, where);
    }
    if (outcome == InterpreterStart::cannot_start) {
        fail_run(FailureCode::illegal_function_call, where);
    }
}

} // namespace newgame
