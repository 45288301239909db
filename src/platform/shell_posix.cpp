#include "platform/shell.hpp"
#include "platform/signals_posix.hpp"

#include <cerrno>
#include <filesystem>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>

extern char** environ;

namespace newgame {

namespace {

// The interpreter shipped with newgame, installed beside it.
constexpr const char* DEFAULT_INTERPRETER_NAME = "newgame-command";

// Beside the running executable, wherever it was started from. An empty path (which cannot
// be started) when the executable cannot be found.
std::string default_interpreter() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (self.parent_path() / DEFAULT_INTERPRETER_NAME).string();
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

    // The interpreter runs with the signals as the operator had them, as system(3) arranges:
    // an interrupt ends the interpreter, and newgame, which ignores it, goes on.
    const StartUpSignals& signals = start_up_signals();
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return InterpreterStart::out_of_memory;
    }
    posix_spawnattr_setsigmask(&attributes, &signals.operator_mask);
    posix_spawnattr_setsigdefault(&attributes, &signals.made_ignored);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // posix_spawn reports a failed exec as its own result, so a missing or unusable
    // interpreter is never confused with one that ran and failed.
    pid_t child = 0;
    const int error =
        posix_spawn(&child, program.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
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
