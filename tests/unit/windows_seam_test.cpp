// The Windows side of the seam: UTF-8 names and environment entries to wchar_t and back.
#include "platform/utf16_text.hpp"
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

} // namespace
} // namespace newgame
