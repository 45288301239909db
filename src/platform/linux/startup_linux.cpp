#include "platform/linux/runs_lock_linux.hpp"
#include "platform/linux/signals_linux.hpp"
#include "platform/startup.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace newgame {

namespace {

StartUpSignals signals_at_start;
bool signals_held_off = false;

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

// The signals held off, and the real-time ones, which end the program by default too.
void fill_held_off(sigset_t& held) {
    sigemptyset(&held);
    for (const int signal_number : HELD_OFF_SIGNALS) {
        sigaddset(&held, signal_number);
    }
    for_each_real_time_signal([&held](int signal_number) { sigaddset(&held, signal_number); });
}

} // namespace

const StartUpSignals& start_up_signals() {
    return signals_at_start;
}

// Linux has no version to check and no shared memory pool to claim, and device
// failures already come back as errors.
void prepare_platform() {
    fill_closed_standard_handles();
}

RunsTurn take_runs_turn() {
    return take_runs_lock(RUNS_TURN_WAIT_SECONDS);
}

// Break checking off is SIGINT and SIGQUIT ignored; a file size limit makes writes fail
// instead of sending SIGXFSZ; other signals that would end the program wait until its files
// are whole.
void hold_off_signals() {
    sigemptyset(&signals_at_start.made_ignored);
    fill_held_off(signals_at_start.held_off);
    sigprocmask(SIG_BLOCK, &signals_at_start.held_off, &signals_at_start.operator_mask);
    for (const int ignored : IGNORED_WHILE_RUNNING_SIGNALS) {
        ignore_while_running(ignored);
    }
    signals_held_off = true;
}

void release_runs_turn() {
    give_up_runs_lock();
}

// Signals are as the operator had them, so that one held off acts now. A run stopped before it
// held signals off leaves them alone.
void release_platform() {
    if (!signals_held_off) {
        return;
    }
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    for (const int ignored : IGNORED_WHILE_RUNNING_SIGNALS) {
        if (sigismember(&signals_at_start.made_ignored, ignored) == 1) {
            sigaction(ignored, &by_default, nullptr);
        }
    }
    signals_held_off = false;
    sigprocmask(SIG_SETMASK, &signals_at_start.operator_mask, nullptr);
}

void end_program(int status) {
    ::_exit(status);
}

} // namespace newgame
