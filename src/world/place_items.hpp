// The item placement passes: every copy of an item goes to a random room that can take it.
#pragma once

#include "world/location_file.hpp"
#include "world/random_source.hpp"

namespace newgame {

// Chance in 100 that a copy goes into a container whose enclosed slot is empty.
constexpr int ENCLOSURE_CHANCE = 70;

// Places the given number of copies of each item from first to last, in ascending order.
void place_items(RandomSource& source, int first_item, int last_item, int copies);
// Draws rooms until one takes the copy, then writes that room's record.
void place_item_copy(RandomSource& source, const ItemCode& code);

} // namespace newgame
