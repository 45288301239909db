// BULLETIN.WAL and PLAYER.IDX: one line each, written anew for every game.
#pragma once

#include "platform/clock.hpp"
#include "platform/fixed_text.hpp"

#include <cstddef>

namespace newgame {

constexpr const char* BULLETIN_WALL_FILE_NAME = "BULLETIN.WAL";
constexpr const char* PLAYER_INDEX_FILE_NAME = "PLAYER.IDX";

// "MM-DD-YYYY" is ten characters; the room to spare is for a negative field, shown with its
// sign as the C library's "%02d" shows it.
using DateText = FixedText<16>;
// Month-day-year, "MM-DD-YYYY".
DateText date_text(const CalendarDate& date);
void write_bulletin_wall();
void write_player_index();

} // namespace newgame
