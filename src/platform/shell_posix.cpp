#include "platform/shell.hpp"

#include <cerrno>
#include <filesystem>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>

extern char** environ;

namespace newgame {

namespace {

// The interpreter shipped with newgame: beside it in the build tree, in a directory of
// its own under libexec once installed.
constexpr const char* DEFAULT_INTERPRETER_NAME = "newgame-command";
constexpr const char* INTERPRETER_FROM_BINDIR = NEWGAME_INTERPRETER_FROM_BINDIR;
constexpr const char* INSTALLED_INTERPRETER = NEWGAME_INSTALLED_INTERPRETER;

// Relative to the running executable, wherever it was started from or installed to; where
// the executable cannot be found (no /proc), at the path it was configured to be installed
// at.
std::string default_interpreter() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return INSTALLED_INTERPRETER;
    }
    const std::filesystem::path beside = self.parent_path() / DEFAULT_INTERPRETER_NAME;
    if (std::filesystem::exists(beside, error)) {
        return beside.string();
    }
    return (self.parent_path() / INTERPRETER_FROM_BINDIR / DEFAULT_INTERPRETER_NAME)
        .lexically_normal()
        .string();
}

} // namespace

const char* const* process_environment() {
    return environ;
}

InterpreterStart start_interpreter_and_wait(const std::optional<std::string>& comspec,
                                            std::string_view command_text) {
    std::string program = comspec ? *comspec : default_interpreter();
    std::string switch_word = "/C";
    std::string command(command_text);
    char* const arguments[] = {program.data(), switch_word.data(), command.data(), nullptr};

    // posix_spawn reports a failed exec as its own result, so a missing or unusable
    // interpreter is never confused with one that ran and failed.
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error == ENOMEM) {
        return InterpreterStart::out_of_memory;
    }
    if (error != 0) {
        return InterpreterStart::cannot_start;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return InterpreterStart::started;
}

} // namespace newgame
