// The Windows side of the seam: UTF-8 names and environment entries to UTF-16 and back, the
// command line the interpreter is started with, and the name of the runs' turn.
#include "platform/shell_windows.hpp"
#include "platform/startup_windows.hpp"
#include "platform/wide_text_windows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame {
namespace {

struct TextCase {
    const char* what;
    std::string utf8;
    std::wstring utf16;
};

TEST(WideText, NamesMakeTheRoundTripUnchanged) {
    const TextCase cases[] = {
        {"ASCII", "COMSPEC=C:\\ash\\fake.exe", L"COMSPEC=C:\\ash\\fake.exe"},
        {"two bytes", "C:\\\xCE\xA9sh", L"C:\\\x03A9sh"},
        {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", L"\x65E5\x672C"},
        {"four bytes, a surrogate pair", "\xF0\x9F\x8E\xB2", L"\xD83C\xDFB2"},
        {"unpaired high surrogate", "a\xED\xA0\xBD", L"a\xD83D"},
        {"unpaired low surrogate", "\xED\xB8\x80z", L"\xDE00z"},
        {"empty", "", L""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(wide_from_utf8(c.utf8), c.utf16) << c.what;
        EXPECT_EQ(utf8_from_wide(c.utf16), c.utf8) << c.what;
    }
}

TEST(WideText, MalformedUtf8BecomesReplacementCharacters) {
    const TextCase cases[] = {
        {"stray continuation byte", "a\x80z", L"a\xFFFDz"},
        {"cut-off sequence at the end", "a\xE6\x97", L"a\xFFFD\xFFFD"},
        {"overlong slash", "\xC0\xAF", L"\xFFFD\xFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(wide_from_utf8(c.utf8), c.utf16) << c.what;
    }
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
