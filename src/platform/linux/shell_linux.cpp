#include "platform/linux/interpreter_path.hpp"
#include "platform/linux/signals_linux.hpp"
#include "platform/shell.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <spawn.h>
#include <string_view>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace newgame {

namespace {

// Appends the text to the null-terminated text in the buffer; false when it does not fit.
bool append(std::span<char> into, const char* text) {
    const std::size_t used = std::strlen(into.data());
    const std::size_t length = std::strlen(text);
    if (used + length >= into.size()) {
        return false;
    }
    std::memcpy(into.data() + used, text, length + 1);
    return true;
}

// Cuts the path in the buffer after its last slash; false when it has none.
bool keep_directory(std::span<char> into) {
    char* slash = std::strrchr(into.data(), '/');
    if (slash == nullptr) {
        return false;
    }
    slash[1] = '\0';
    return true;
}

// The absolute directory of the path the executable was started by, when that path names the
// executable itself and not a link to it: the interpreter is looked for beside that, which
// costs one look instead of asking /proc, whose answer takes the kernel far longer to make. A
// relative path counts from the current directory.
bool started_directory(std::span<char> into) {
    // The system hands the string's address over as a number.
    const auto* path = reinterpret_cast<const char*>( // NOLINT(performance-no-int-to-ptr)
        getauxval(AT_EXECFN));
    struct stat status {};
    if (path == nullptr || fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
        return false;
    }
    into[0] = '\0';
    if (path[0] != '/') {
        if (getcwd(into.data(), into.size()) == nullptr || !append(into, "/")) {
            return false;
        }
        if (std::strchr(path, '/') == nullptr) {
            return append(into, "./"); // found on no path: started from here
        }
    }
    return append(into, path) && keep_directory(into);
}

// The directory of the running executable, links resolved; nothing without /proc.
bool resolved_directory(std::span<char> into) {
    const ssize_t length = readlink("/proc/self/exe", into.data(), into.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= into.size()) {
        return false;
    }
    into[static_cast<std::size_t>(length)] = '\0';
    return into[0] == '/' && keep_directory(into);
}

// The places beside the executable's directory in the buffer: in it (the build tree), and
// where the installed layout puts the interpreter.
bool place_beside(std::span<char> into, int place) {
    if (place == 1 && !(append(into, INTERPRETER_FROM_BINDIR) && append(into, "/"))) {
        return false;
    }
    return append(into, INTERPRETER_NAME);
}

char command_line_text[COMMAND_TEXT_LIMIT + 1];

} // namespace

// Relative to the running executable, wherever it was started from or installed to; where the
// executable cannot be found (started through a link, without /proc), at the path it was
// configured to be installed at.
bool default_interpreter_path(int candidate, std::span<char> into) {
    int index = 0;
    for (bool (*directory)(std::span<char>) : {started_directory, resolved_directory}) {
        for (int place = 0; place < 2; ++place) {
            if (index++ == candidate) {
                if (!directory(into) || !place_beside(into, place)) {
                    into[0] = '\0'; // no such place: nothing stands there
                }
                return true;
            }
        }
    }
    if (index == candidate) {
        into[0] = '\0';
        return append(into, INSTALLED_INTERPRETER);
    }
    return false;
}

const char* const* process_environment() {
    return environ;
}

// Started by the absolute name that start-up checked: no folder on the way can be changed by
// a player, so the name still leads to the program checked. A script with "#!" is started
// like any other program.
InterpreterStart start_interpreter_and_wait(const ChosenInterpreter& interpreter,
                                            std::string_view command_text) {
    if (command_text.size() >= sizeof command_line_text) {
        return InterpreterStart::cannot_start;
    }
    std::memcpy(command_line_text, command_text.data(), command_text.size());
    command_line_text[command_text.size()] = '\0';
    static char switch_word[] = "/C";
    // The arguments are not changed by the program started: the C interfaces only spell them
    // without const.
    char* const arguments[] = {const_cast<char*>(interpreter.path), // NOLINT
                               switch_word, command_line_text, nullptr};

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
        posix_spawn(&child, interpreter.path, nullptr, &attributes, arguments, environ);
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
