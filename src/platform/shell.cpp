#include "platform/shell.hpp"

#include "platform/failure.hpp"
#include "platform/file_walk.hpp"

#include <cstring>

namespace newgame {

namespace {

ChosenInterpreter interpreter;

// Whether the checked name is one that nothing stands under, so that the next place may be
// tried; one that stands there and cannot be trusted is refused outright.
bool nothing_there(FileError checked) {
    return checked == FileError::file_missing || checked == FileError::path_missing;
}

} // namespace

const char* environment_value(const char* const* environment, std::string_view name_and_equals) {
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name_and_equals.data(), name_and_equals.size()) == 0) {
            return *entry + name_and_equals.size();
        }
    }
    return nullptr;
}

const char* comspec_from_environment(const char* const* environment) {
    return environment_value(environment, "COMSPEC=");
}

// A relative COMSPEC would be looked for in the game directory, among the players' files.
void choose_interpreter() {
    interpreter = ChosenInterpreter{};
    if (const char* comspec = process_comspec()) {
        const std::size_t length = std::strlen(comspec);
        if (length >= sizeof interpreter.path) {
            return;
        }
        std::memcpy(interpreter.path, comspec, length + 1);
        interpreter.accepted = check_trusted_program(interpreter.path) == FileError::none;
        return;
    }
    interpreter.shipped = true;
    for (int candidate = 0; default_interpreter_path(candidate, interpreter.path); ++candidate) {
        if (interpreter.path[0] == '\0') {
            continue; // the platform cannot tell that place
        }
        const FileError checked = check_trusted_program(interpreter.path);
        if (!nothing_there(checked)) {
            interpreter.accepted = checked == FileError::none;
            return;
        }
    }
}

const ChosenInterpreter& chosen_interpreter() {
    return interpreter;
}

void run_shell_command(std::string_view command_text, const std::source_location& where) {
    if (command_text.size() > COMMAND_TEXT_LIMIT) {
        fail_run(FailureCode::illegal_function_call, where);
    }
    if (!interpreter.accepted) {
        fail_run(FailureCode::illegal_function_call, where);
    }
    const InterpreterStart outcome = start_interpreter_and_wait(interpreter, command_text);
    if (outcome == InterpreterStart::out_of_memory) {
        fail_run(FailureCode::out_of_memory, where);
    }
    if (outcome == InterpreterStart::cannot_start) {
        fail_run(FailureCode::illegal_function_call, where);
    }
}

} // namespace newgame
