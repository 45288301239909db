// Text assembled in a buffer of fixed size: every text the run makes has a known longest
// form, so none needs memory taken at run time.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>

namespace newgame {

template <std::size_t CAPACITY>
struct FixedText {
    std::array<char, CAPACITY> bytes{};
    std::size_t length = 0;

    [[nodiscard]] std::string_view view() const { return {bytes.data(), length}; }
};

// Adds as much of the piece as there is room for; false when some of it was cut off.
template <std::size_t CAPACITY>
bool append_text(FixedText<CAPACITY>& text, std::string_view piece) {
    const std::size_t room = CAPACITY - text.length;
    const std::size_t kept = piece.size() < room ? piece.size() : room;
    for (std::size_t i = 0; i < kept; ++i) {
        text.bytes[text.length + i] = piece[i];
    }
    text.length += kept;
    return kept == piece.size();
}

template <std::size_t CAPACITY>
bool append_char(FixedText<CAPACITY>& text, char c) {
    return append_text(text, std::string_view(&c, 1));
}

// The number in decimal, filled with leading zeros to `width` digits; the one way the run
// writes a number.
template <std::size_t CAPACITY>
bool append_decimal(FixedText<CAPACITY>& text, unsigned long number, int width = 1) {
    std::array<char, std::numeric_limits<unsigned long>::digits10 + 1> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10U);
        number /= 10U;
    } while (number != 0);
    bool whole = true;
    for (int filled = static_cast<int>(count); filled < width; ++filled) {
        whole = append_char(text, '0') && whole;
    }
    while (count > 0) {
        whole = append_char(text, digits[--count]) && whole;
    }
    return whole;
}

} // namespace newgame
