// The command line and the interpreter paths of the Windows build: the name in quotes, no
// AutoRun for the system's own cmd.exe, and only a path that names one file wherever the run
// stands.
#include "platform/utf16_text.hpp"
#include "platform/windows_command_line.hpp"
#include "platform/windows_path_rule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace newgame {
namespace {

std::string shown(std::u16string_view path) {
    char bytes[128];
    const std::size_t length = utf8_from_utf16(path, std::span(bytes));
    return length == TEXT_TOO_LONG ? "?" : std::string(bytes, length);
}

struct CommandLineCase {
    std::u16string interpreter;
    bool system_interpreter;
    const char* text;
    std::u16string line;
};

TEST(InterpreterCommandLine, QuotesTheNameAndKeepsAutoRunOutOfTheSystemsOwn) {
    const CommandLineCase cases[] = {
        {u"C:\\ash\\fake.exe", false, "DEL WISP*.DAT", u"\"C:\\ash\\fake.exe\" /C DEL WISP*.DAT"},
        {u"C:\\Program Files\\a b\\sh.exe", false, "DEL WISP*.DAT",
         u"\"C:\\Program Files\\a b\\sh.exe\" /C DEL WISP*.DAT"},
        {u"C:\\\x03A9sh\\fake.exe", false, "DEL WISP*.DAT",
         u"\"C:\\\x03A9sh\\fake.exe\" /C DEL WISP*.DAT"},
        {u"C:\\windows\\system32\\cmd.exe", true, "DEL WISP*.DAT",
         u"\"C:\\windows\\system32\\cmd.exe\" /D /C DEL WISP*.DAT"},
        {u"C:\\windows\\system32\\cmd.exe", true, "", u"\"C:\\windows\\system32\\cmd.exe\""},
        {u"C:\\ash\\fake.exe", false, "", u"\"C:\\ash\\fake.exe\""},
        {u"C:\\ash\\fake.exe", false, "ECHO \xCE\xA9", u"\"C:\\ash\\fake.exe\" /C ECHO \x03A9"},
    };
    for (const CommandLineCase& c : cases) {
        char16_t line[INTERPRETER_LINE_LIMIT];
        const std::size_t length =
            interpreter_command_line(c.interpreter, c.system_interpreter, c.text, std::span(line));
        ASSERT_NE(length, TEXT_TOO_LONG) << c.text;
        EXPECT_EQ(std::u16string(line, length), c.line) << c.text;
    }
}

// Outside the \\?\ form a '/' separates like '\' for Windows and for the walk alike: the
// interpreter is started by the name that was checked, each '/' written as '\'. In that form
// Windows takes the name as it stands, where the walk took '/' as a separator: refused.
TEST(InterpreterPath, IsStartedWithBackslashesAndNoSlashAfterTheVerbatimPrefix) {
    const struct {
        std::u16string path;
        bool started;
        std::u16string as_started;
    } cases[] = {
        {u"c:/windows/system32/cmd.exe", true, u"c:\\windows\\system32\\cmd.exe"},
        {u"C:\\windows/system32\\cmd.exe", true, u"C:\\windows\\system32\\cmd.exe"},
        {u"//server/share/sh.exe", true, u"\\\\server\\share\\sh.exe"},
        {u"\\\\.\\C:/sh/fake.exe", true, u"\\\\.\\C:\\sh\\fake.exe"},
        // Any other spelling of the prefix is one that Windows brings into the usual form.
        {u"//?/C:/sh/fake.exe", true, u"\\\\?\\C:\\sh\\fake.exe"},
        {u"C:\\windows\\system32\\cmd.exe", true, u"C:\\windows\\system32\\cmd.exe"},
        {u"\\\\?\\C:\\windows\\system32\\cmd.exe", true, u"\\\\?\\C:\\windows\\system32\\cmd.exe"},
        {u"\\\\?\\C:/windows/system32/cmd.exe", false, u""},
        {u"\\\\?\\C:\\windows\\system32/cmd.exe", false, u""},
        {u"\\\\?\\UNC/server/share/sh.exe", false, u""},
    };
    for (const auto& c : cases) {
        std::u16string path = c.path;
        const bool started = interpreter_path_as_started(std::span(path.data(), path.size()));
        EXPECT_EQ(started, c.started) << shown(c.path);
        if (c.started) {
            EXPECT_EQ(path, c.as_started) << shown(c.path);
            EXPECT_TRUE(startable_interpreter_path(path)) << shown(c.path);
        }
    }
}

// The longest path Windows starts, with the longest command text (every byte one unit), fills
// the line's buffer exactly; a line one unit longer than its buffer is refused, not cut.
TEST(InterpreterCommandLine, TheLongestLineFitsAndALongerOneIsRefusedWhole) {
    const std::u16string path = u"C:\\" + std::u16string(INTERPRETER_PATH_LIMIT - 3, u'a');
    const std::string text(COMMAND_TEXT_LIMIT, 'x');
    char16_t line[INTERPRETER_LINE_LIMIT];
    const std::size_t length = interpreter_command_line(path, true, text, std::span(line));
    ASSERT_EQ(length, INTERPRETER_LINE_LIMIT - 1);
    EXPECT_EQ(line[length], u'\0');
    EXPECT_EQ(std::u16string_view(line, length).substr(length - 3), u"xxx");
    EXPECT_EQ(interpreter_command_line(path, true, text, std::span(line, length)), TEXT_TOO_LONG);
    EXPECT_EQ(line[0], u'\0');
}

// A relative path is looked for in or from the game directory, which the players may write.
TEST(InterpreterPath, OnlyAFullyQualifiedPathThatWindowsCanStartIsTaken) {
    const std::u16string at_limit = u"C:\\" + std::u16string(INTERPRETER_PATH_LIMIT - 3, u'a');
    const std::pair<std::u16string, bool> cases[] = {
        {u"C:\\windows\\system32\\cmd.exe", true},
        {u"z:\\tmp\\sh.exe", true},
        {u"C:/windows/system32/cmd.exe", true},
        {u"\\\\server\\share\\cmd.exe", true},
        {u"\\\\?\\C:\\windows\\system32\\cmd.exe", true},
        {u"cmd.exe", false},
        {u"\\cmd.exe", false},
        {u"/cmd.exe", false},
        {u"C:cmd.exe", false},
        {u".\\cmd.exe", false},
        {u"..\\cmd.exe", false},
        {u"1:\\cmd.exe", false},
        {u"", false},
        {u"C:", false},
        {u"C:\\a \" b.exe", false},
        {at_limit, true},
        {at_limit + u"a", false},
    };
    for (const auto& [path, taken] : cases) {
        EXPECT_EQ(startable_interpreter_path(path), taken)
            << shown(path.substr(0, 40)) << " (" << path.size() << " characters)";
    }
}

// The program's own UTF-8 paths (the checked names of the files and the interpreter) and the
// UTF-16 ones it starts the interpreter by follow the one rule.
TEST(InterpreterPath, FullyQualifiedAlikeInUtf8AndUtf16) {
    const std::pair<std::string_view, bool> cases[] = {
        {"C:\\cmd.exe", true},       {"c:/cmd.exe", true},
        {"\\\\server\\share", true}, {"//server/share", true},
        {"C:cmd.exe", false},        {"\\cmd.exe", false},
        {"cmd.exe", false},          {"C:", false},
        {"@:\\cmd.exe", false},      {"", false},
    };
    for (const auto& [path, qualified] : cases) {
        const std::u16string wide(path.begin(), path.end());
        EXPECT_EQ(is_fully_qualified_path(path), qualified) << path;
        EXPECT_EQ(is_fully_qualified_path(std::u16string_view(wide)), qualified) << path;
    }
}

} // namespace
} // namespace newgame
