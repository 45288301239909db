#include "command/dos_pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame::command {
namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool taken;
};

TEST(DosPattern, WhichNamesAPatternTakes) {
    const MatchCase cases[] = {
        // The run's own pattern: WISP, up to four more characters, extension DAT.
        {"WISP*.DAT", "WISP.DAT", true},
        {"WISP*.DAT", "WISP1.DAT", true},
        {"WISP*.DAT", "wispabcd.dat", true},
        {"WISP*.DAT", "Wisp_9.Dat", true},
        {"WISP*.DAT", "WISPABCDE.DAT", false}, // name longer than 8: no 8.3 form
        {"WISP*.DAT", "WISP1.DATX", false},    // extension longer than 3
        {"WISP*.DAT", "XWISP.DAT", false},
        {"WISP*.DAT", "WISP1.TXT", false},
        {"WISP*.DAT", "WISP1", false},
        {"WISP*.DAT", "WISP1.DA", false},
        {"WISP*.DAT", "WISP1.DAT.", false},
        {"WISP*.DAT", ".WISP.DAT", false},
        {"WISP*.DAT", "WISP1.DAT~", false},
        // Whatever the four bytes after WISP are, the name is one of the pattern's.
        {"WISP*.DAT", "WISP.1.DAT", true}, // the extension follows the last dot
        {"WISP*.DAT", "WISP 1.DAT", true},
        {"WISP*.DAT", "WISP+.DAT", true},
        {"WISP*.DAT", "WISP\x01\x1B[2J.DAT", false}, // five bytes after WISP
        {"WISP*.DAT", "WISP\x1B[J.dat", true},
        // Blanks at the end of a field are its padding, as DOS keeps a name.
        {"WISP.DAT", "WISP .DAT", true},
        {"????.DAT", "ABCD .DAT", true},
        {"????.DAT", "ABCD-.DAT", false},
        {"WISP*.DAT", "WISP\t\r\n*.DAT", true},
        {"WISP*.DAT", "WISP....DAT", true},
        {"WISP*.DAT", "WISP1.D T", false},
        // '?' takes any one character or the blank padding.
        {"WISP?.DAT", "WISP.DAT", true},
        {"WISP?.DAT", "WISP1.DAT", true},
        {"WISP?.DAT", "WISP12.DAT", false},
        {"W?SP.D?T", "wxsp.dot", true},
        // '*' fills the rest of its field; what follows it in that field counts for nothing.
        {"W*X.DAT", "WABC.DAT", true},
        {"*.*", "ANY.TXT", true},
        {"*.*", "NOEXT", true},
        {"*", "NOEXT", true},
        {"*", "ANY.TXT", false},
        {"*.DAT", "LOCATION.DAT", true},
        {"WISP1.DAT", "wisp1.dat", true},
        {"WISP1.DAT", "WISP1.DAT", true},
        {"WISP1.DAT", "WISP2.DAT", false},
        // Bytes 0x80-0xFF are letters of the code page: matched as they are, never folded.
        {"WISP*.DAT", "WISP\xE9.DAT", true},
        {"WISP*.DAT", "WISP\x80\xFF.DAT", true},
        {"WISP\xC9.DAT", "WISP\xC9.DAT", true},
        {"WISP\xC9.DAT", "WISP\xE9.DAT", false},
        {"WISP*.DAT", "\xC9WISP.DAT", false},
    };
    for (const MatchCase& c : cases) {
        const auto pattern = dos_pattern_fields(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(dos_pattern_matches(*pattern, c.name), c.taken) << c.pattern << " " << c.name;
    }
}

TEST(DosPattern, TextsThatAreNoPattern) {
    for (const char* text : {"", ".", ".DAT", "WISP.", "TOOLONGNAME.DAT", "WISP.DATA", "A.B.C",
                             "WI SP.DAT", "WISP+.DAT", "WISP*.DA+"}) {
        EXPECT_FALSE(dos_pattern_fields(text)) << text;
    }
}

TEST(DosPattern, FieldsArePaddedCapitals) {
    const auto fields = dos_pattern_fields("wisp*.d?");
    ASSERT_TRUE(fields);
    EXPECT_EQ(std::string(fields->begin(), fields->end()), "WISP????D? ");
    const auto name = dos_name_fields("ab.c");
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name->begin(), name->end()), "AB      C  ");
}

} // namespace
} // namespace newgame::command
