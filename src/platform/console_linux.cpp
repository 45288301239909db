#include "platform/console.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace newgame {

namespace {

constexpr std::string_view CLEAR_AND_HOME = "\x1b[H\x1b[2J";
constexpr std::string_view KEY_PROMPT = "\r\nHit any key to return to system";
constexpr long PAUSE_NANOSECONDS = 300'000'000; // long enough to drop a key held down
constexpr std::size_t KEY_BYTES = 16;           // one key may send an escape sequence

// The signals that end the program while the key wait holds the terminal.
constexpr std::array TERMINAL_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal settings as the operator had them, for the signal handler to put back.
termios saved_settings;

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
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

void pause_briefly() {
    timespec left{0, PAUSE_NANOSECONDS};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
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
void clear_screen() {
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return; // no display to clear
    }
    write_all(terminal, CLEAR_AND_HOME);
    ::close(terminal);
}

void wait_for_key_to_return() {
    write_standard_output(KEY_PROMPT);
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
        write_standard_output("\r\n");
        return;
    }

    struct sigaction restoring {};
    restoring.sa_handler = restore_terminal_and_end;
    sigemptyset(&restoring.sa_mask);
    std::array<struct sigaction, TERMINAL_SIGNALS.size()> previous{};
    for (std::size_t i = 0; i < TERMINAL_SIGNALS.size(); ++i) {
        // A signal the operator had ignored (nohup, for one) stays ignored.
        sigaction(TERMINAL_SIGNALS[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(TERMINAL_SIGNALS[i], &restoring, nullptr);
        }
    }

    // From the prompt on, keys are neither shown nor kept for a line; every byte is a key,
    // Ctrl-C and Ctrl-S included, as with the break checking off.
    termios waiting = saved_settings;
    waiting.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    waiting.c_iflag &= ~static_cast<tcflag_t>(IXON);
    waiting.c_cc[VMIN] = 1;
    waiting.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &waiting);

    pause_briefly();
    tcflush(STDIN_FILENO, TCIFLUSH); // keys typed before the prompt or during the pause
    std::array<char, KEY_BYTES> key{};
    while (::read(STDIN_FILENO, key.data(), key.size()) < 0 && errno == EINTR) {
    }
    tcflush(STDIN_FILENO, TCIFLUSH); // the rest of a key that sent several bytes

    write_standard_output("\r\n");
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    for (std::size_t i = 0; i < TERMINAL_SIGNALS.size(); ++i) {
        sigaction(TERMINAL_SIGNALS[i], &previous[i], nullptr);
    }
}

} // namespace newgame
