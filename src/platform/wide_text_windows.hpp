// Text at the Windows seam: inside the program every path and environment entry is UTF-8,
// the Windows interfaces take UTF-16 in wchar_t, which is 16 bits there.
#pragma once

#include <string>
#include <string_view>

namespace newgame {

std::wstring wide_from_utf16(std::u16string_view text);
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

} // namespace newgame
