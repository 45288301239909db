// The first generation pass: for every room its container, lock and trap, and empty slots.
#pragma once

#include "world/random_source.hpp"

namespace newgame {

// Writes records 1 to 144 of the open location file, in ascending order, each once.
void furnish_rooms(RandomSource& source);

} // namespace newgame
