#include "platform/console.hpp"

#include <cerrno>
#include <unistd.h>

namespace newgame {

ConsoleFlags read_console_flags() {
    return ConsoleFlags{isatty(STDOUT_FILENO) == 1, isatty(STDIN_FILENO) == 1};
}

void write_standard_output(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // nowhere left to report to
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Filled in with the terminal work of the run environment.
void clear_screen() {}

void wait_for_key_to_return() {}

} // namespace newgame
