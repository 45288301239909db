#include "reports/bulletin_wall.hpp"

#include "platform/channels.hpp"

namespace newgame {

namespace {

// Month and day are kept to two digits and the year to four, so that the line keeps its
// length in any year.
constexpr int TWO_DIGITS = 100;
constexpr int FOUR_DIGITS = 10'000;

// The field in decimal, filled with leading zeros to the width, a minus sign counted in it.
void append_field(DateText& text, int value, int width) {
    const bool negative = value < 0;
    const unsigned magnitude =
        negative ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    if (negative) {
        append_char(text, '-');
        --width;
    }
    append_decimal(text, magnitude, width);
}

} // namespace

DateText date_text(const CalendarDate& date) {
    DateText text;
    append_field(text, date.month % TWO_DIGITS, 2);
    append_char(text, '-');
    append_field(text, date.day % TWO_DIGITS, 2);
    append_char(text, '-');
    append_field(text, date.year % FOUR_DIGITS, 4);
    return text;
}

void write_bulletin_wall() {
    open_text_output(GAME_FILES_CHANNEL, BULLETIN_WALL_FILE_NAME);
    put_text(GAME_FILES_CHANNEL, "New Game Started On ");
    put_text(GAME_FILES_CHANNEL, date_text(local_date()).view());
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
