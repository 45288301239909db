#include "reports/bulletin_wall.hpp"

#include "platform/channels.hpp"
#include "reports/text_output.hpp"

#include <cstddef>
#include <cstdio>

namespace newgame {

namespace {

// Month and day are kept to two digits and the year to four, so that the line keeps its
// length in any year.
constexpr int TWO_DIGITS = 100;
constexpr int FOUR_DIGITS = 10'000;
// "MM-DD-YYYY" is ten characters; the room to spare is for what the format could make of a
// negative number.
constexpr std::size_t DATE_TEXT_ROOM = 16;

} // namespace

std::string date_text(const CalendarDate& date) {
    char text[DATE_TEXT_ROOM];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month % TWO_DIGITS,
                  date.day % TWO_DIGITS, date.year % FOUR_DIGITS);
    return text;
}

std::string today_date_text() {
    return date_text(local_date());
}

void write_bulletin_wall() {
    open_text_output(GAME_FILES_CHANNEL, BULLETIN_WALL_FILE_NAME);
    put_text(GAME_FILES_CHANNEL, "New Game Started On " + today_date_text());
    put_text(GAME_FILES_CHANNEL, LINE_END);
    close_text_output(GAME_FILES_CHANNEL);
}

void write_player_index() {
    open_text_output(GAME_FILES_CHANNEL, PLAYER_INDEX_FILE_NAME);
    put_text(GAME_FILES_CHANNEL, "THE SATELLITES ARE OUT TONIGHT");
    put_text(GAME_FILES_CHANNEL, LINE_END);
    close_text_output(GAME_FILES_CHANNEL);
}

} // namespace newgame
