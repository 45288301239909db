// Sizes of the texts that name files on Linux: the kernel takes no path longer than this
// (terminator included), and no link's target is longer.
#pragma once

#include <cstddef>

namespace newgame {

constexpr std::size_t PATH_TEXT_LIMIT = 4096;
// Links followed for one name; as many as the kernel itself follows, so that only a loop of
// links reaches it.
constexpr int LINK_LIMIT = 40;

} // namespace newgame
