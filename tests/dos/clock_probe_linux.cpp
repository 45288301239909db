// The clock probe on Linux: one line for the clock as it reads now (frozen by libfaketime).
#include "clock_probe.hpp"

#include <unistd.h>

int main() {
    const newgame::ClockLine line = newgame::clock_line();
    return write(STDOUT_FILENO, line.text, line.length) == static_cast<ssize_t>(line.length) ? 0
                                                                                             : 1;
}
