// Sizes of the texts that name files on DOS: a whole name, drive and folders included, is at
// most 67 characters there, and the interpreter's name in the environment is no longer than
// a command line; a longer one is refused whole, never cut.
#pragma once

#include <cstddef>

namespace newgame {

constexpr std::size_t PATH_TEXT_LIMIT = 128;
// DOS has no links to follow.
constexpr int LINK_LIMIT = 0;

} // namespace newgame
