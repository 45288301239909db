// Text at the Windows seam: inside the program every path and environment entry is UTF-8,
// the Windows interfaces take UTF-16 in wchar_t, which is 16 bits there.
#pragma once

#include "platform/windows/path_limits_windows.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace newgame {

// A path as the Unicode interfaces take it: at most 32,767 units and the terminator.
constexpr std::size_t WIDE_PATH_LIMIT = 32767 + 1;
struct WidePath {
    wchar_t units[WIDE_PATH_LIMIT];
};

// False, with an empty text, for a text that does not fit with its terminator.
bool wide_from_utf8(std::string_view text, std::span<wchar_t> into);
// The UTF-8 length, or TEXT_TOO_LONG with an empty text.
std::size_t utf8_from_wide(std::wstring_view text, std::span<char> into);

} // namespace newgame
