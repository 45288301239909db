// Text between UTF-8, which the program uses inside, and UTF-16, which the Windows interfaces
// take. Unpaired surrogates, which Windows allows in names, are carried through as their
// three-byte forms, so that any name makes the round trip. Malformed UTF-8 gives U+FFFD for
// each byte that starts no whole sequence. The text goes into a buffer of the caller's, which
// always ends in a terminator; a text that does not fit whole is not converted at all.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace newgame {

// The length given for a text that does not fit, with its terminator, into the buffer.
constexpr std::size_t TEXT_TOO_LONG = ~std::size_t{0};

// One code point from the front of the text, and the UTF-16 units of one code point (one or
// two, returned as their number).
char32_t next_utf8_code(std::string_view text, std::size_t& at);
std::size_t utf16_units(char32_t code, char16_t (&units)[2]);
// The UTF-8 bytes of one code point or unpaired surrogate (one to four, returned as their
// number); whether two units are a surrogate pair, and the code point of the pair.
std::size_t utf8_bytes(char32_t code, char (&bytes)[4]);
bool is_surrogate_pair(char32_t high, char32_t low);
char32_t paired_code(char32_t high, char32_t low);

// Units of 16 bits in either type: char16_t here, wchar_t at the Windows interfaces.
template <typename Unit>
std::size_t utf16_units_from_utf8(std::string_view text, std::span<Unit> into) {
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size();) {
        char16_t units[2];
        const std::size_t count = utf16_units(next_utf8_code(text, at), units);
        if (into.size() - length <= count) {
            if (!into.empty()) {
                into[0] = Unit{};
            }
            return TEXT_TOO_LONG;
        }
        for (std::size_t i = 0; i < count; ++i) {
            into[length++] = static_cast<Unit>(units[i]);
        }
    }
    if (into.empty()) {
        return TEXT_TOO_LONG;
    }
    into[length] = Unit{};
    return length;
}

template <typename Unit>
std::size_t utf8_from_utf16_units(std::basic_string_view<Unit> text, std::span<char> into) {
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = static_cast<char16_t>(text[at++]);
        if (at < text.size() && is_surrogate_pair(code, static_cast<char16_t>(text[at]))) {
            code = paired_code(code, static_cast<char16_t>(text[at++]));
        }
        char bytes[4];
        const std::size_t count = utf8_bytes(code, bytes);
        if (into.size() - length <= count) {
            if (!into.empty()) {
                into[0] = '\0';
            }
            return TEXT_TOO_LONG;
        }
        for (std::size_t i = 0; i < count; ++i) {
            into[length++] = bytes[i];
        }
    }
    if (into.empty()) {
        return TEXT_TOO_LONG;
    }
    into[length] = '\0';
    return length;
}

std::size_t utf16_from_utf8(std::string_view text, std::span<char16_t> into);
std::size_t utf8_from_utf16(std::u16string_view text, std::span<char> into);

} // namespace newgame
