#include "platform/shell.hpp"
#include "platform/signals_linux.hpp"

#include <cerrno>
#include <climits>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // The system's own calls: std::filesystem would bring the C++ locale machinery into
    // every start of newgame.
    std::string self(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) {
        return INSTALLED_INTERPRETER;
    }
    self.resize(static_cast<std::size_t>(length));
    const std::string directory = self.substr(0, self.rfind('/') + 1);
    std::string beside = directory + DEFAULT_INTERPRETER_NAME;
    if (access(beside.c_str(), F_OK) == 0) {
        return beside;
    }
    return directory + INTERPRETER_FROM_BINDIR + "/" + DEFAULT_INTERPRETER_NAME;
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
