// The command line and the interpreter paths of the Windows build: the name in quotes, no
// AutoRun for the system's own cmd.exe, and only a path that names one file wherever the run
// stands.
#include "platform/interpreter_command_line.hpp"
#include "platform/wide_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace newgame {
namespace {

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
        EXPECT_EQ(interpreter_command_line(c.interpreter, c.system_interpreter, c.text), c.line)
            << c.text;
    }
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
            << utf8_from_utf16(path.substr(0, 40)) << " (" << path.size() << " characters)";
    }
}

} // namespace
} // namespace newgame
