#include "platform/signals_linux.hpp"
#include "platform/startup.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace newgame {

namespace {

StartUpSignals signals_at_start;
int directory_lock = -1;

// A standard handle that was closed gets /dev/null, so that no game file can become standard
// output and receive console text. Without /dev/null any descriptor that refuses writing will
// do: the root directory.
void fill_closed_standard_handles() {
    for (int handle = STDIN_FILENO; handle <= STDERR_FILENO; ++handle) {
        if (::fcntl(handle, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        int filler = ::open("/dev/null", O_RDWR);
        if (filler < 0) {
            filler = ::open("/", O_RDONLY | O_DIRECTORY);
        }
        // The lower handles are open, so the new descriptor is this one.
        if (filler >= 0 && filler != handle) {
            ::dup2(filler, handle);
            ::close(filler);
        }
    }
}

// Runs in one game directory take turns: an advisory lock on the directory itself, which
// the game never sees and which leaves no file behind. A second run waits here, before it
// has touched anything, and can still be interrupted while it waits. A directory that cannot
// be opened for reading (searchable, not listable) is worked in without the lock, as before:
// the lock only guards against the operator's own second run.
void lock_game_directory() {
    directory_lock = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_lock < 0) {
        return;
    }
    while (::flock(directory_lock, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void unlock_game_directory() {
    if (directory_lock >= 0) {
        ::close(directory_lock); // closing the only descriptor drops the lock
        directory_lock = -1;
    }
}

void ignore_while_running(int signal_number) {
    struct sigaction previous {};
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    sigaction(signal_number, &ignoring, &previous);
    if (previous.sa_handler == SIG_DFL) {
        sigaddset(&signals_at_start.made_ignored, signal_number);
    }
}

// Every signal whose default ends the process, but those a fault raises (they cannot wait),
// those that only stop it (a stopped run goes on whole) and those ignored for the run.
void fill_held_off(sigset_t& held) {
    sigfillset(&held);
    for (const int kept :
         {SIGKILL, SIGSTOP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGTSTP,
          SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGWINCH, SIGURG, SIGINT, SIGQUIT, SIGXFSZ}) {
        sigdelset(&held, kept);
    }
}

} // namespace

const StartUpSignals& start_up_signals() {
    return signals_at_start;
}

// Linux has no version to check and no shared memory pool to claim, and device
// failures already come back as errors. Break checking off is SIGINT and SIGQUIT ignored;
// a file size limit makes writes fail instead of sending SIGXFSZ; other signals that would end
// the program wait until its files are whole.
void prepare_platform() {
    fill_closed_standard_handles();
    lock_game_directory();
    sigemptyset(&signals_at_start.made_ignored);
    fill_held_off(signals_at_start.held_off);
    sigprocmask(SIG_BLOCK, &signals_at_start.held_off, &signals_at_start.operator_mask);
    for (const int ignored : {SIGINT, SIGQUIT, SIGXFSZ}) {
        ignore_while_running(ignored);
    }
}

// The files are whole: the next run may start, and signals are as the operator had them, so
// that one held off acts now.
void release_platform() {
    unlock_game_directory();
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    for (const int ignored : {SIGINT, SIGQUIT, SIGXFSZ}) {
        if (sigismember(&signals_at_start.made_ignored, ignored) == 1) {
            sigaction(ignored, &by_default, nullptr);
        }
    }
    sigprocmask(SIG_SETMASK, &signals_at_start.operator_mask, nullptr);
}

} // namespace newgame
