// ASCI-MAP: the operator's map of the new world, one line per room.
#pragma once

#include "platform/fixed_text.hpp"
#include "world/location_file.hpp"

#include <cstddef>
#include <limits>

namespace newgame {

constexpr const char* MAP_FILE_NAME = "ASCI-MAP";

// A sign position (blank or minus), the digits, one blank.
using NumberPrintText = FixedText<1 + std::numeric_limits<unsigned long>::digits10 + 1 + 1>;
NumberPrintText number_print_text(long number);

// The parts of a room's line at their longest: "ROOM", the number, "CUPBOARD -", a lock
// (" A LOCKED, " or " UNLOCKED, "), " TRAPPED, ", " NOTHING ENCLOSED ", the four floor
// slots with a blank each, CR LF.
constexpr std::size_t map_line_length(std::size_t number_length) {
    return 4 + number_length + 10 + 11 + 10 + 18 + FLOOR_SLOT_COUNT * (ITEM_CODE_WIDTH + 1) + 2;
}
// The rooms of a map are 1 to 144: " 144 " makes the longest line of ASCI-MAP 72 characters.
constexpr std::size_t LONGEST_MAP_LINE = map_line_length(5);
static_assert(LONGEST_MAP_LINE == 72);
// A line for any room number, a sign and the ten digits of an int included.
using MapLine = FixedText<map_line_length(1 + std::numeric_limits<int>::digits10 + 1 + 1)>;

// The room's line, CR LF included.
MapLine map_line(int room_number, const RoomRecord& room);
void write_map_report();

} // namespace newgame
