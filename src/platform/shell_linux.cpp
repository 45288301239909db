#include "platform/shell.hpp"
#include "platform/signals_linux.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/auxv.h>
#include <sys/stat.h>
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

// The directory part of a path to the executable, slash included; "./" for a bare name.
std::string directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string("./")
                                           : std::string(path.substr(0, slash + 1));
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Beside the executable in its directory (the build tree).
std::string beside(const std::string& directory) {
    return directory + DEFAULT_INTERPRETER_NAME;
}

// Where the installed layout puts it, from the executable's directory.
std::string in_installed_layout(const std::string& directory) {
    return directory + INTERPRETER_FROM_BINDIR + "/" + DEFAULT_INTERPRETER_NAME;
}

// The path the executable was started by, when it names the executable itself and not a
// link to it: the interpreter is looked for beside that, which costs one look instead of
// asking /proc, whose answer takes the kernel far longer to make.
std::optional<std::string> started_path() {
    // The system hands the string's address over as a number.
    const auto* path = reinterpret_cast<const char*>( // NOLINT(performance-no-int-to-ptr)
        getauxval(AT_EXECFN));
    struct stat status {};
    if (path == nullptr || fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return std::string(path);
}

// Where the running executable is, links resolved; nothing without /proc.
std::optional<std::string> resolved_path() {
    // The system's own calls: std::filesystem would bring the C++ locale machinery into
    // every start of newgame.
    std::string self(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) {
        return std::nullopt;
    }
    self.resize(static_cast<std::size_t>(length));
    return self;
}

// Relative to the running executable, wherever it was started from or installed to; where
// the executable cannot be found (started through a link, without /proc), at the path it
// was configured to be installed at.
std::string default_interpreter() {
    if (const std::optional<std::string> path = started_path()) {
        const std::string directory = directory_of(*path);
        for (std::string candidate : {beside(directory), in_installed_layout(directory)}) {
            if (exists(candidate)) {
                return candidate;
            }
        }
    }
    if (const std::optional<std::string> path = resolved_path()) {
        const std::string directory = directory_of(*path);
        std::string candidate = beside(directory);
        return exists(candidate) ? candidate : in_installed_layout(directory);
    }
    return INSTALLED_INTERPRETER;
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
