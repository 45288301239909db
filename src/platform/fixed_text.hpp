// Text assembled in a buffer of fixed size: every text the run makes has a known longest
// form, so none needs memory taken at run time.
#pragma once

#include <array>
#include <cstddef>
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

} // namespace newgame
