/*
 * Takes one reading of the date and the time and lays it out as fixed-width text. The clock value
 * and the seed word come from the same time of day that is printed, so the hexadecimal fields
 * belong to the time beside them. Characters are only appended, so the order of the calls is the
 * order of the line.
 */
#include "clock_probe.hpp"

#include "platform/clock.hpp"
#include "world/random_source.hpp"

#include <cstdint>

namespace newgame {

namespace {

void put_char(ClockLine& line, char c) {
    if (line.length < CLOCK_LINE_SIZE) {
        line.text[line.length++] = c;
    }
}

void put_decimal(ClockLine& line, int value, int digits) {
    // Digits come out lowest first, so they are held here and read backwards: 7 in 2 digits is
    // stored as '7', '0' and written as 07. At most 8 digits fit.
    char reversed[8] = {};
    for (int i = 0; i < digits; ++i) {
        reversed[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    for (int i = digits; i > 0; --i) {
        put_char(line, reversed[i - 1]);
    }
}

void put_hex(ClockLine& line, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        put_char(line, "0123456789ABCDEF"[(value >> (4 * i)) & 0xFU]);
    }
}

} // namespace

ClockLine clock_line() {
    const CalendarDate date = local_date();
    const TimeOfDay time = local_time_of_day();
    // As the random source turns its reading into the clock value.
    const ClockValue value = clock_seconds_of(time);
    ClockLine line;
    put_decimal(line, date.year, 4);
    put_char(line, '-');
    put_decimal(line, date.month, 2);
    put_char(line, '-');
    put_decimal(line, date.day, 2);
    put_char(line, ' ');
    put_decimal(line, time.hours, 2);
    put_char(line, ':');
    put_decimal(line, time.minutes, 2);
    put_char(line, ':');
    put_decimal(line, time.seconds, 2);
    put_char(line, '.');
    put_decimal(line, time.hundredths, 2);
    put_char(line, ' ');
    put_hex(line, value.single_bits, 8);
    put_char(line, ' ');
    put_hex(line, seed_word(value), 4);
    put_char(line, '\r');
    put_char(line, '\n');
    return line;
}

} // namespace newgame
