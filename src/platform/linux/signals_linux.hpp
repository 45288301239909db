// The signals of Linux and the part each plays in a run, and what start-up did to them, for
// the parts of the Linux platform that hold them off (start-up), hand the operator's settings
// on (the interpreter), take them over (the key wait) or put them back (every end).
#pragma once

#include <algorithm>
#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace newgame {

enum class SignalRole : std::uint8_t {
    // Ends the program by default: blocked from start-up until the program ends, so that each
    // file is either as before or whole. The key wait lets it through, and it puts the
    // terminal back before it ends the program.
    held_off,
    // Ends the program by default, but is ignored while the files are written: Ctrl-C and
    // Ctrl-\ with the break checking off, and the file size limit, which then makes writes
    // fail instead. At the key wait it ends the program as a held-off signal does; given back
    // after it, as the break setting is.
    ignored_while_running,
    // Raised by a fault of the program itself; it cannot wait.
    raised_by_fault,
    // Ends the program, and nothing can hold it off.
    cannot_be_held,
    // Job control stops or continues the program; a stopped run goes on whole.
    stops_or_continues,
    // Ignored unless a handler is installed.
    ignored_by_default,
};

struct LinuxSignal {
    int number = 0;
    SignalRole role = SignalRole::held_off;
};

// Every signal below the real-time ones. The real-time signals SIGRTMIN to SIGRTMAX end the
// program by default as well and are held off; their numbers are the C library's choice at
// run time, so they are taken as that range.
inline constexpr std::array<LinuxSignal, 31> LINUX_SIGNALS = {{
    {SIGHUP, SignalRole::held_off},
    {SIGINT, SignalRole::ignored_while_running},
    {SIGQUIT, SignalRole::ignored_while_running},
    {SIGILL, SignalRole::raised_by_fault},
    {SIGTRAP, SignalRole::raised_by_fault},
    {SIGABRT, SignalRole::raised_by_fault},
    {SIGBUS, SignalRole::raised_by_fault},
    {SIGFPE, SignalRole::raised_by_fault},
    {SIGKILL, SignalRole::cannot_be_held},
    {SIGUSR1, SignalRole::held_off},
    {SIGSEGV, SignalRole::raised_by_fault},
    {SIGUSR2, SignalRole::held_off},
    {SIGPIPE, SignalRole::held_off},
    {SIGALRM, SignalRole::held_off},
    {SIGTERM, SignalRole::held_off},
    {SIGSTKFLT, SignalRole::held_off},
    {SIGCHLD, SignalRole::ignored_by_default},
    {SIGCONT, SignalRole::stops_or_continues},
    {SIGSTOP, SignalRole::stops_or_continues},
    {SIGTSTP, SignalRole::stops_or_continues},
    {SIGTTIN, SignalRole::stops_or_continues},
    {SIGTTOU, SignalRole::stops_or_continues},
    {SIGURG, SignalRole::ignored_by_default},
    {SIGXCPU, SignalRole::held_off},
    {SIGXFSZ, SignalRole::ignored_while_running},
    {SIGVTALRM, SignalRole::held_off},
    {SIGPROF, SignalRole::held_off},
    {SIGWINCH, SignalRole::ignored_by_default},
    {SIGPOLL, SignalRole::held_off},
    {SIGPWR, SignalRole::held_off},
    {SIGSYS, SignalRole::raised_by_fault},
}};

constexpr bool is_held_off(SignalRole role) {
    return role == SignalRole::held_off;
}
constexpr bool is_ignored_while_running(SignalRole role) {
    return role == SignalRole::ignored_while_running;
}
// Ends the program by default and may be caught, and no fault raised it.
constexpr bool is_ending_signal(SignalRole role) {
    return is_held_off(role) || is_ignored_while_running(role);
}

// The numbers of the signals whose role passes the test, in the order of LINUX_SIGNALS.
template <bool (*IN_ROLE)(SignalRole)>
constexpr auto signal_numbers() {
    constexpr auto count = static_cast<std::size_t>(
        std::count_if(LINUX_SIGNALS.begin(), LINUX_SIGNALS.end(),
                      [](const LinuxSignal& signal) { return IN_ROLE(signal.role); }));
    std::array<int, count> numbers{};
    std::size_t next = 0;
    for (const LinuxSignal& signal : LINUX_SIGNALS) {
        if (IN_ROLE(signal.role)) {
            numbers[next++] = signal.number;
        }
    }
    return numbers;
}

inline constexpr auto HELD_OFF_SIGNALS = signal_numbers<is_held_off>();
inline constexpr auto IGNORED_WHILE_RUNNING_SIGNALS = signal_numbers<is_ignored_while_running>();
inline constexpr auto ENDING_SIGNALS = signal_numbers<is_ending_signal>();

// The real-time signals, each in turn: they end the program by default, and their numbers are
// the C library's choice at run time.
template <typename Action>
void for_each_real_time_signal(Action act) {
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        act(signal_number);
    }
}

struct StartUpSignals {
    sigset_t operator_mask{}; // the signal mask the program was started with
    sigset_t made_ignored{};  // signals start-up ignored that the operator had at default
    sigset_t held_off{};      // terminating signals blocked until the program ends
};

const StartUpSignals& start_up_signals();

} // namespace newgame
