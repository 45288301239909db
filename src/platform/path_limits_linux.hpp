// Sizes of the texts that name files on Linux: the kernel takes no path longer than this
// (terminator included), and no link's target is longer.
#pragma once

#include <cstddef>

namespace newgame {

constexpr std::size_t PATH_TEXT_LIMIT = 4096;
// Links followed for one name; as many as the kernel itself follows, so that only a loop of
// links reaches it.
constexpr int LINK_LIMIT = 40;

// A sticky folder holds a link or a program safely: only its owner and root may move an
// entry there, and what others put beside it changes nothing.
constexpr bool STICKY_FOLDER_HOLDS_SAFELY = true;

} // namespace newgame
