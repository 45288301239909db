// The item placement passes: every copy of an item goes to a random room that can take it.
#pragma once

#include "world/location_file.hpp"
#include "world/random_source.hpp"

namespace newgame {

// Chance in 100 that a copy goes into a container whose enclosed slot is empty: a
// percentage roll of at most this.
constexpr int ENCLOSURE_ROLL_RANGE = 100;
constexpr int ENCLOSURE_CHANCE = 70;

// Rooms drawn for one copy before the run gives up on the location file. A sound file fails
// a draw only when the room drawn has a full floor; 124 copies fill at most 30 of the 144
// rooms, so with a moving clock this many failures in a row have a chance below
// (30/144)^4096. With a clock that stands still only the generator's low byte carries over
// from one attempt to the next, so the attempts repeat within 256: reaching the bound means
// drawing for ever. Only a file that stops holding what the run wrote (it reads back
// nothing, or another program changes it) gets here.
constexpr int DRAW_LIMIT = 4'096;

// Places the given number of copies of each item from first to last, in ascending order.
// Rooms are drawn for each copy until one takes it; after DRAW_LIMIT draws for one copy the
// run stops with "Path/File access error": the file does not behave as a file.
void place_items(RandomSource& source, int first_item, int last_item, int copies);

} // namespace newgame
