#include "platform/console.hpp"

#include "platform/linux/signals_linux.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace newgame {

namespace {

constexpr std::string_view CLEAR_AND_HOME = "\x1b[H\x1b[2J";
constexpr unsigned MILLISECONDS_PER_SECOND = 1'000;
constexpr long NANOSECONDS_PER_MILLISECOND = 1'000'000;
constexpr std::size_t KEY_BYTES = 16; // one key may send an escape sequence

// The terminal settings as the operator had them and as the key wait needs them, for the
// signal handlers to switch between.
termios saved_settings;
termios waiting_settings;
// The signals' handling, by signal number, and the signal mask as they were before the wait,
// put back after it.
std::array<struct sigaction, NSIG> previous_action{};
struct sigaction previous_stop {};
sigset_t mask_before_wait;

// A write that fails because nobody reads standard output any more raises SIGPIPE, which is
// held off while the run's files are open: it is taken back, so that the report's loss does
// not end the program as if it had been killed.
void take_back_own_broken_pipe_signal() {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t blocked;
    sigset_t pending;
    if (sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGPIPE) != 1 ||
        sigpending(&pending) != 0 || sigismember(&pending, SIGPIPE) != 1) {
        return;
    }
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EPIPE) {
                take_back_own_broken_pipe_signal();
            }
            return; // nowhere left to write to
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Puts the terminal back, ends the prompt's line as the key would have, and lets the signal
// end the program as it would have without the wait.
extern "C" void restore_terminal_and_end(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, "\r\n", 2);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Ctrl-Z: the operator gets the terminal as it was while the program is stopped, and the
// wait takes it over again when the program goes on.
extern "C" void restore_terminal_and_stop(int signal_number) {
    const int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    sigset_t stop_signal;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr); // stops here until SIGCONT
    install(signal_number, restore_terminal_and_stop);
    tcsetattr(STDIN_FILENO, TCSANOW, &waiting_settings);
    errno = saved_errno;
}

// Every signal that ends the program by default and can be caught, real-time ones included.
template <typename Action>
void for_each_ending_signal(Action act) {
    for (const int signal_number : ENDING_SIGNALS) {
        act(signal_number);
    }
    for_each_real_time_signal(act);
}

// Each signal that would end the program puts the terminal back first. Start-up's hold on them
// is still in force, though the files are whole and nothing is left to protect: the wait lets
// through what the operator had let through, so that they end the waiting program.
void take_ending_signals() {
    const StartUpSignals& start_up = start_up_signals();
    sigset_t let_through;
    sigemptyset(&let_through);
    for_each_ending_signal([&](int signal_number) {
        struct sigaction& previous = previous_action[static_cast<std::size_t>(signal_number)];
        // A signal the operator had ignored (nohup, for one) stays ignored.
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN ||
            sigismember(&start_up.made_ignored, signal_number) == 1) {
            install(signal_number, restore_terminal_and_end);
        }
        if (sigismember(&start_up.held_off, signal_number) == 1 &&
            sigismember(&start_up.operator_mask, signal_number) != 1) {
            sigaddset(&let_through, signal_number);
        }
    });
    sigprocmask(SIG_UNBLOCK, &let_through, &mask_before_wait);
}

// Held again until the program ends: what arrives now acts on the terminal as it was.
void give_ending_signals_back() {
    sigprocmask(SIG_SETMASK, &mask_before_wait, nullptr);
    for_each_ending_signal([](int signal_number) {
        sigaction(signal_number, &previous_action[static_cast<std::size_t>(signal_number)],
                  nullptr);
    });
}

// One read of the key. A standard input left non-blocking by an earlier program is waited on
// with poll, so that its mode, shared with that program, stays as it was.
void read_one_key() {
    std::array<char, KEY_BYTES> key{};
    for (;;) {
        if (::read(STDIN_FILENO, key.data(), key.size()) >= 0) {
            return;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, -1) < 0 && errno != EINTR) {
                return;
            }
        } else if (errno != EINTR) {
            return;
        }
    }
}

} // namespace

ConsoleFlags read_console_flags() {
    return ConsoleFlags{isatty(STDOUT_FILENO) == 1, isatty(STDIN_FILENO) == 1};
}

void write_standard_output(std::string_view bytes) {
    write_all(STDOUT_FILENO, bytes);
}

// The controlling terminal is the display, whatever standard output was redirected to.
// Without one (a program started in a session of its own), a terminal on standard output is
// the display.
void clear_screen() {
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        if (isatty(STDOUT_FILENO) == 1) {
            write_all(STDOUT_FILENO, CLEAR_AND_HOME);
        }
        return;
    }
    write_all(terminal, CLEAR_AND_HOME);
    ::close(terminal);
}

bool take_keyboard_for_key_wait() {
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
        return false;
    }
    take_ending_signals();
    sigaction(SIGTSTP, nullptr, &previous_stop);
    if (previous_stop.sa_handler != SIG_IGN) {
        install(SIGTSTP, restore_terminal_and_stop);
    }

    // Keys are neither shown nor kept for a line; every byte is a key, Ctrl-C, Ctrl-\ and
    // Ctrl-S included, as with the break checking off. Ctrl-Z still stops the program, as the
    // operator's shell expects.
    waiting_settings = saved_settings;
    waiting_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    waiting_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    waiting_settings.c_cc[VINTR] = _POSIX_VDISABLE;
    waiting_settings.c_cc[VQUIT] = _POSIX_VDISABLE;
    waiting_settings.c_cc[VMIN] = 1;
    waiting_settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &waiting_settings);
    return true;
}

void pause_for_milliseconds(unsigned milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / MILLISECONDS_PER_SECOND),
                  static_cast<long>(milliseconds % MILLISECONDS_PER_SECOND) *
                      NANOSECONDS_PER_MILLISECOND};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void discard_typed_keys() {
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void read_one_key_unseen() {
    read_one_key();
    tcflush(STDIN_FILENO, TCIFLUSH); // the rest of a key that sent several bytes
}

void give_keyboard_back() {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    sigaction(SIGTSTP, &previous_stop, nullptr);
    give_ending_signals_back();
}

} // namespace newgame
