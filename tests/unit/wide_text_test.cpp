// Names and environment entries between UTF-8 and UTF-16: every name, Windows' unpaired
// surrogates included, makes the round trip; malformed UTF-8 is replaced byte by byte.
#include "platform/wide_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame {
namespace {

// Compares the converters' results directly with the expected text, with no buffer or length to
// handle: well-formed text and lone surrogates in both directions, malformed UTF-8 in one.
struct TextCase {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

TEST(WideText, NamesMakeTheRoundTripUnchanged) {
    // The pair comes from U+1F3B2: less 0x10000 it is 0xF3B2, whose upper ten bits 0x3C give D83C
    // and lower ten 0x3B2 give DFB2.
    const TextCase cases[] = {
        {"ASCII", "COMSPEC=C:\\ash\\fake.exe", u"COMSPEC=C:\\ash\\fake.exe"},
        {"two bytes", "C:\\\xCE\xA9sh", u"C:\\\x03A9sh"},
        {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", u"\x65E5\x672C"},
        {"four bytes, a surrogate pair", "\xF0\x9F\x8E\xB2", u"\xD83C\xDFB2"},
        {"unpaired high surrogate", "a\xED\xA0\xBD", u"a\xD83D"},
        {"unpaired low surrogate", "\xED\xB8\x80z", u"\xDE00z"},
        {"empty", "", u""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.what;
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.what;
    }
}

TEST(WideText, MalformedUtf8BecomesReplacementCharacters) {
    // C0 AF would decode to '/' if overlong forms were let through; each of its bytes must become
    // its own U+FFFD instead.
    const TextCase cases[] = {
        {"stray continuation byte", "a\x80z", u"a\xFFFDz"},
        {"cut-off sequence at the end", "a\xE6\x97", u"a\xFFFD\xFFFD"},
        {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.what;
    }
}

} // namespace
} // namespace newgame
