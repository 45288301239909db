// Text between UTF-8, which the program uses inside, and UTF-16, which the Windows interfaces
// take. Unpaired surrogates, which Windows allows in names, are carried through as their
// three-byte forms, so that any name makes the round trip. Malformed UTF-8 gives U+FFFD for
// each byte that starts no whole sequence.
#pragma once

#include <string>
#include <string_view>

namespace newgame {

std::u16string utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(std::u16string_view text);

} // namespace newgame
