#include "reports/bulletin_wall.hpp"

#include "platform/channels.hpp"
#include "reports/text_output.hpp"

#include <cstdio>

namespace newgame {

std::string date_text(const CalendarDate& date) {
    // The year is kept to four digits so that the line keeps its length in any year.
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                  date.year % 10000);
    return text;
}

std::string today_date_text() {
    return date_text(local_date());
}

void write_bulletin_wall() {
    open_text_output(WALL_CHANNEL, BULLETIN_WALL_FILE_NAME);
    put_text(WALL_CHANNEL, "New Game Started On " + today_date_text());
    put_text(WALL_CHANNEL, LINE_END);
    close_text_output(WALL_CHANNEL);
}

void write_player_index() {
    open_text_output(WALL_CHANNEL, PLAYER_INDEX_FILE_NAME);
    put_text(WALL_CHANNEL, "THE SATELLITES ARE OUT TONIGHT");
    put_text(WALL_CHANNEL, LINE_END);
    close_text_output(WALL_CHANNEL);
}

} // namespace newgame
