/*
 * Converts whole strings between UTF-8 and UTF-16, returning new strings. Each direction walks its
 * input once: next_code decodes a code point for append_utf16, while utf8_from_utf16 joins
 * surrogate pairs itself before append_utf8. Malformed input never stops a conversion and is not
 * reported.
 */
#include "platform/wide_text.hpp"

namespace newgame {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The ranges pick the shortest form: 0xE9 takes two bytes, C3 A9. A lone surrogate falls in the
// three-byte range.
void append_utf8(std::string& text, char32_t code) {
    const auto byte = [&text](char32_t value) { text.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

void append_utf16(std::u16string& text, char32_t code) {
    if (code < 0x10000) {
        text.push_back(static_cast<char16_t>(code));
        return;
    }
    // At most 0xFFFFF remains, twenty bits, ten for each unit; U+10FFFF gives DBFF DFFF.
    code -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// One code point from the front of the text; a malformed sequence gives U+FFFD for its
// first byte, so that the rest is read on.
char32_t next_code(std::string_view text, std::size_t& at) {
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
    // Checked before any follower is read. E2 82 at the end of the text gives two U+FFFD, one for
    // each byte.
    if (text.size() - at < length) {
        return REPLACEMENT;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto follower = static_cast<unsigned char>(text[at + i]);
        // The offending byte is not consumed: E2 41 gives U+FFFD and then the letter A.
        if ((follower & 0xC0) != 0x80) {
            return REPLACEMENT;
        }
        code = (code << 6) | (follower & 0x3FU);
    }
    if (code < smallest || code > 0x10FFFF) {
        return REPLACEMENT;
    }
    at += length;
    return code;
}

} // namespace

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string wide;
    // Enough for any input, since no sequence gives more units than it has bytes.
    wide.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        append_utf16(wide, next_code(text, at));
    }
    return wide;
}

std::string utf8_from_utf16(std::u16string_view text) {
    std::string narrow;
    // Only a starting size: one unit can take three bytes.
    narrow.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t code = text[at];
        if (is_high_surrogate(code) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
            // The increment steps onto the low half, and the loop's own then moves past the pair.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++at] - 0xDC00);
        }
        append_utf8(narrow, code);
    }
    return narrow;
}

} // namespace newgame
