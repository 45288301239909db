// Names and environment entries between UTF-8 and UTF-16: every name, Windows' unpaired
// surrogates included, makes the round trip; malformed UTF-8 is replaced byte by byte.
#include "platform/utf16_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame {
namespace {

// Runs the UTF-8 and UTF-16 converters through fixed local buffers, since they write into the
// caller's span and return a length or TEXT_TOO_LONG. Two helpers turn that into strings the case
// tables can compare, so a refusal shows as a mismatch with "(too long)". The last test calls the
// converters directly, because it depends on exact buffer sizes.
std::u16string utf16(std::string_view utf8) {
    char16_t units[64];
    const std::size_t length = utf16_from_utf8(utf8, std::span(units));
    return length == TEXT_TOO_LONG ? u"(too long)" : std::u16string(units, length);
}

std::string utf8(std::u16string_view utf16) {
    char bytes[64];
    const std::size_t length = utf8_from_utf16(utf16, std::span(bytes));
    return length == TEXT_TOO_LONG ? "(too long)" : std::string(bytes, length);
}

// Both texts are built from literals and so end at the first NUL; a case with an embedded NUL
// would need an explicit length.
struct TextCase {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

TEST(WideText, NamesMakeTheRoundTripUnchanged) {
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
        // Each direction starts from the table's text, not from the other's result, so two
        // matching errors cannot cancel out.
        EXPECT_EQ(utf16(c.utf8), c.utf16) << c.what;
        EXPECT_EQ(utf8(c.utf16), c.utf8) << c.what;
    }
}

TEST(WideText, MalformedUtf8BecomesReplacementCharacters) {
    const TextCase cases[] = {
        {"stray continuation byte", "a\x80z", u"a\xFFFDz"},
        {"cut-off sequence at the end", "a\xE6\x97", u"a\xFFFD\xFFFD"},
        {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
    };
    // One way only: U+FFFD does not tell which byte it replaced.
    for (const TextCase& c : cases) {
        EXPECT_EQ(utf16(c.utf8), c.utf16) << c.what;
    }
}

// A text that does not fit with its terminator is not converted at all, not cut: a cut name
// would name another file.
TEST(WideText, ATextThatDoesNotFitWholeIsRefusedEmpty) {
    // Filled with x so that a terminator has to be written to be seen: "abc" takes three units and
    // the NUL the fourth.
    char16_t units[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(utf16_from_utf8("abc", std::span(units)), 3U);
    EXPECT_EQ(units[3], u'\0');
    EXPECT_EQ(utf16_from_utf8("abcd", std::span(units)), TEXT_TOO_LONG);
    // This held 'a' from the conversion that fitted, so zero shows that the refusal emptied the
    // buffer.
    EXPECT_EQ(units[0], u'\0');
    EXPECT_EQ(utf16_from_utf8("ab\xF0\x9F\x8E\xB2", std::span(units)), TEXT_TOO_LONG)
        << "a surrogate pair is never split";
    // Two bytes for U+03A9, one for 'a' and the NUL fill all four; 'a' with three-byte U+65E5
    // would need five.
    char bytes[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(utf8_from_utf16(std::u16string_view(u"\x03A9a"), std::span(bytes)), 3U);
    EXPECT_EQ(utf8_from_utf16(std::u16string_view(u"a\x65E5"), std::span(bytes)), TEXT_TOO_LONG)
        << "a three-byte character is never split";
    EXPECT_EQ(bytes[0], '\0');
    // Even an empty text needs room for its terminator.
    EXPECT_EQ(utf16_from_utf8("", std::span<char16_t>()), TEXT_TOO_LONG);
}

} // namespace
} // namespace newgame
