// The Windows side of the seam: UTF-8 names and environment entries to wchar_t and back, and
// the name of the runs' turn.
#include "platform/utf16_text.hpp"
#include "platform/windows/startup_windows.hpp"
#include "platform/windows/wide_text_windows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace newgame {
namespace {

// The conversion itself is tested in every build; here only that wchar_t carries its
// 16-bit units through unchanged, a surrogate pair and an unpaired surrogate among them.
TEST(WideText, WcharTCarriesTheUtf16UnitsUnchanged) {
    const std::string utf8 = "C:\\\xCE\xA9\xF0\x9F\x8E\xB2\xED\xA0\xBD";
    const std::wstring wide = L"C:\\\x03A9\xD83C\xDFB2\xD83D";
    wchar_t units[16];
    ASSERT_TRUE(wide_from_utf8(utf8, std::span(units)));
    EXPECT_EQ(std::wstring(units), wide);
    char bytes[32];
    const std::size_t length = utf8_from_wide(wide, std::span(bytes));
    ASSERT_NE(length, TEXT_TOO_LONG);
    EXPECT_EQ(std::string(bytes, length), utf8);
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
