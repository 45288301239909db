#include "reports/bulletin_wall.hpp"

#include "reports/text_output.hpp"

#include <cstdio>

namespace newgame {

namespace {
constexpr int TEXT_CHANNEL = 1;
}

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
    open_text_output(TEXT_CHANNEL, BULLETIN_WALL_FILE_NAME);
    put_text(TEXT_CHANNEL, "New Game Started On " + today_date_text());
    put_text(TEXT_CHANNEL, LINE_END);
    close_text_output(TEXT_CHANNEL);
}

void write_player_index() {
    open_text_output(TEXT_CHANNEL, PLAYER_INDEX_FILE_NAME);
    put_text(TEXT_CHANNEL, "THE SATELLITES ARE OUT TONIGHT");
    put_text(TEXT_CHANNEL, LINE_END);
    close_text_output(TEXT_CHANNEL);
}

} // namespace newgame
