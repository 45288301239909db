// Sizes of the texts that name files on Windows, in UTF-8: a long path of the Unicode
// interfaces is at most 32,767 UTF-16 units, and any unit takes at most three bytes.
#pragma once

#include <cstddef>

namespace newgame {

constexpr std::size_t PATH_TEXT_LIMIT = 3 * 32767 + 1;
// Links followed for one name (the system follows a checked link itself).
constexpr int LINK_LIMIT = 40;

} // namespace newgame
