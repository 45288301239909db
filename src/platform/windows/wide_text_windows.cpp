#include "platform/windows/wide_text_windows.hpp"
#include "platform/utf16_text.hpp"

namespace newgame {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16 in wchar_t");
// Every wide path fits, in UTF-8, into a path text of the program.
static_assert(PATH_TEXT_LIMIT >= 3 * (WIDE_PATH_LIMIT - 1) + 1);

bool wide_from_utf8(std::string_view text, std::span<wchar_t> into) {
    return utf16_units_from_utf8(text, into) != TEXT_TOO_LONG;
}

std::size_t utf8_from_wide(std::wstring_view text, std::span<char> into) {
    return utf8_from_utf16_units(text, into);
}

} // namespace newgame
