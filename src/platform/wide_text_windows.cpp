/*
 * Carries text between the wchar_t strings of Windows and the portable conversions, copying unit
 * by unit because wchar_t and char16_t are distinct types even at equal size.
 */
#include "platform/wide_text_windows.hpp"
#include "platform/wide_text.hpp"

namespace newgame {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16 in wchar_t");

std::wstring wide_from_utf16(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring wide_from_utf8(std::string_view text) {
    return wide_from_utf16(utf16_from_utf8(text));
}

std::string utf8_from_wide(std::wstring_view text) {
    const std::u16string units(text.begin(), text.end());
    return utf8_from_utf16(units);
}

} // namespace newgame
