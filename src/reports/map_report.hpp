// ASCI-MAP: the operator's map of the new world, one line per room.
#pragma once

#include "world/location_file.hpp"

#include <string>

namespace newgame {

constexpr const char* MAP_FILE_NAME = "ASCI-MAP";

// A sign position (blank or minus), the digits, one blank.
std::string number_print_text(long number);
// The room's line, CR LF included.
void append_map_line(std::string& line, int room_number, const RoomRecord& room);
std::string map_line(int room_number, const RoomRecord& room);
void write_map_report();

} // namespace newgame
