// Text at the Windows seam: inside the program every path and environment entry is UTF-8,
// the Windows interfaces take UTF-16. Unpaired surrogates, which Windows allows in names,
// are carried through as their three-byte forms, so that any name makes the round trip.
#pragma once

#include <string>
#include <string_view>

namespace newgame {

std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

} // namespace newgame
