// The Windows side of the seam: UTF-8 names and environment entries to UTF-16 and back, the
// command line the interpreter is started with, and the name of the runs' turn.
#include "platform/shell_windows.hpp"
#include "platform/startup_windows.hpp"
#include "platform/wide_text_windows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame {
namespace {

// The conversion itself is tested in every build; here only that wchar_t carries its
// 16-bit units through unchanged, a surrogate pair and an unpaired surrogate among them.
TEST(WideText, WcharTCarriesTheUtf16UnitsUnchanged) {
    const std::string utf8 = "C:\\\xCE\xA9\xF0\x9F\x8E\xB2\xED\xA0\xBD";
    const std::wstring wide = L"C:\\\x03A9\xD83C\xDFB2\xD83D";
    EXPECT_EQ(wide_from_utf8(utf8), wide);
    EXPECT_EQ(utf8_from_wide(wide), utf8);
    EXPECT_EQ(wide_from_utf16(u"\x03A9\xD83D"), L"\x03A9\xD83D");
}

struct CommandLineCase {
    std::wstring interpreter;
    bool system_interpreter;
    const char* text;
    std::wstring line;
};

TEST(InterpreterCommandLine, QuotesTheNameAndKeepsAutoRunOutOfTheSystemsOwn) {
    const CommandLineCase cases[] = {
        {L"C:\\ash\\fake.exe", false, "DEL WISP*.DAT", L"\"C:\\ash\\fake.exe\" /C DEL WISP*.DAT"},
        {L"C:\\Program Files\\a b\\sh.exe", false, "DEL WISP*.DAT",
         L"\"C:\\Program Files\\a b\\sh.exe\" /C DEL WISP*.DAT"},
        {L"C:\\\x03A9sh\\fake.exe", false, "DEL WISP*.DAT",
         L"\"C:\\\x03A9sh\\fake.exe\" /C DEL WISP*.DAT"},
        {L"C:\\windows\\system32\\cmd.exe", true, "DEL WISP*.DAT",
         L"\"C:\\windows\\system32\\cmd.exe\" /D /C DEL WISP*.DAT"},
        {L"C:\\windows\\system32\\cmd.exe", true, "", L"\"C:\\windows\\system32\\cmd.exe\""},
        {L"C:\\ash\\fake.exe", false, "", L"\"C:\\ash\\fake.exe\""},
    };
    for (const CommandLineCase& c : cases) {
        EXPECT_EQ(interpreter_command_line(c.interpreter, c.system_interpreter, c.text), c.line)
            << c.text;
    }
}

// Only a path that names one file wherever the run stands may name the interpreter: a
// relative one is looked for in or from the game directory, which the players may write.
TEST(InterpreterPath, OnlyAFullyQualifiedPathThatWindowsCanStartIsTaken) {
    const std::wstring at_limit = L"C:\\" + std::wstring(INTERPRETER_PATH_LIMIT - 3, L'a');
    const std::pair<std::wstring, bool> cases[] = {
        {L"C:\\windows\\system32\\cmd.exe", true},
        {L"z:\\tmp\\sh.exe", true},
        {L"C:/windows/system32/cmd.exe", true},
        {L"\\\\server\\share\\cmd.exe", true},
        {L"\\\\?\\C:\\windows\\system32\\cmd.exe", true},
        {L"cmd.exe", false},
        {L"\\cmd.exe", false},
        {L"/cmd.exe", false},
        {L"C:cmd.exe", false},
        {L".\\cmd.exe", false},
        {L"..\\cmd.exe", false},
        {L"1:\\cmd.exe", false},
        {L"", false},
        {L"C:", false},
        {L"C:\\a \" b.exe", false},
        {at_limit, true},
        {at_limit + L"a", false},
    };
    for (const auto& [path, taken] : cases) {
        EXPECT_EQ(startable_interpreter_path(path), taken)
            << utf8_from_wide(path.substr(0, 40)) << " (" << path.size() << " characters)";
    }
}

// Every path to a directory gives one turn; a volume without file IDs gives one turn for all
// its directories, never none.
TEST(TurnName, NamesTheDirectoryOrElseItsVolume) {
    const HandleIdentity refs{
        FileError::none, {true, 0x1122334455667788, 0x42, 0xA0001}, 0x1122334455667788};
    const HandleIdentity unknown{FileError::none, {}, 0xABCD1234};
    TurnName name{};
    name_turn(L"Global", refs, name);
    EXPECT_EQ(std::wstring(name.data()),
              L"Global\\newgame-1122334455667788-00000000000A00010000000000000042");
    name_turn(L"Local", unknown, name);
    EXPECT_EQ(std::wstring(name.data()), L"Local\\newgame-00000000ABCD1234");
}

} // namespace
} // namespace newgame
