/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, without allocating. The two
 * conversions at the end hand over to the header's templates, whose loops call back into the
 * helpers here: next_utf8_code decodes and utf16_units encodes one way, paired_code joins and
 * utf8_bytes encodes the other. Nothing is kept between calls; the reading position belongs to the
 * caller.
 */
#include "platform/utf16_text.hpp"

namespace newgame {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One code point from the front of the text; a malformed sequence gives U+FFFD for its
// first byte, so that the rest is read on.
} // namespace

// The caller keeps at below text.size(), as the first byte is read unchecked. at moves past that
// byte even on failure, so a loop over the text ends, and past the followers only once the whole
// sequence is good.
char32_t next_utf8_code(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        code = lead & 0x1FU;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        code = lead & 0x0FU;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        code = lead & 0x07U;
        smallest = 0x10000;
    } else {
        return REPLACEMENT;
    }
    if (text.size() - at < length) {
        return REPLACEMENT;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto follower = static_cast<unsigned char>(text[at + i]);
        if ((follower & 0xC0) != 0x80) {
            return REPLACEMENT;
        }
        code = (code << 6) | (follower & 0x3FU);
    }
    // A value below smallest was written with more bytes than it needs, as C0 80 for zero.
    // Surrogates pass: ED A0 80 gives 0xD800.
    if (code < smallest || code > 0x10FFFF) {
        return REPLACEMENT;
    }
    at += length;
    return code;
}

std::size_t utf16_units(char32_t code, char16_t (&units)[2]) {
    if (code < 0x10000) {
        units[0] = static_cast<char16_t>(code);
        return 1;
    }
    // U+1F600 leaves 0xF600 here: the upper bits 0x3D give D83D, the lower ten 0x200 give DE00.
    code -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (code >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    return 2;
}

std::size_t utf8_bytes(char32_t code, char (&bytes)[4]) {
    if (code < 0x80) {
        bytes[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (code >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

bool is_surrogate_pair(char32_t high, char32_t low) {
    return is_high_surrogate(high) && is_low_surrogate(low);
}

// Holds only for units that is_surrogate_pair accepted; otherwise the subtractions wrap.
char32_t paired_code(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

std::size_t utf16_from_utf8(std::string_view text, std::span<char16_t> into) {
    return utf16_units_from_utf8(text, into);
}

std::size_t utf8_from_utf16(std::u16string_view text, std::span<char> into) {
    return utf8_from_utf16_units(text, into);
}

} // namespace newgame
