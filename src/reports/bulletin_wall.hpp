// BULLETIN.WAL and PLAYER.IDX: one line each, written anew for every game.
#pragma once

#include "platform/clock.hpp"

#include <string>

namespace newgame {

constexpr const char* BULLETIN_WALL_FILE_NAME = "BULLETIN.WAL";
constexpr const char* PLAYER_INDEX_FILE_NAME = "PLAYER.IDX";

// Month-day-year, "MM-DD-YYYY".
std::string date_text(const CalendarDate& date);
std::string today_date_text();
void write_bulletin_wall();
void write_player_index();

} // namespace newgame
