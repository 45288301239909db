// What the clock probe reports of one reading of the clock, the same on every build.
#pragma once

#include <cstddef>

namespace newgame {

// Longest line: "2024-02-29 23:59:59.99 47A8BFFF 570A" and CR LF.
constexpr std::size_t CLOCK_LINE_SIZE = 40;

struct ClockLine {
    char text[CLOCK_LINE_SIZE] = {};
    std::size_t length = 0;
};

// Reads the date and the time of day through the platform's clock and forms one line: the
// date, the time to the hundredth, the clock value's single-precision bit pattern and the
// seed word that the random source would reseed from (both in hexadecimal), CR LF.
ClockLine clock_line();

} // namespace newgame
