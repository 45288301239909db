/*
 * Assembles the map as text on a channel and writes it out when that channel closes.
 * write_map_report reads the records in room order and passes each to map_line, which turns its
 * fields into words through the label tables and the number printing. The location file has to
 * stay open for the whole loop, because each line is made from a fresh read.
 */
#include "reports/map_report.hpp"

#include "platform/channels.hpp"

#include <array>
#include <string_view>

namespace newgame {

namespace {

struct CodeLabel {
    std::string_view code;
    std::string_view label;
};

// The labels carry their own blanks and dash. "CUPBOARD -" is the longest at ten characters, the
// figure map_line_length counts on.
constexpr std::array<CodeLabel, CONTAINER_KIND_COUNT + 1> CONTAINER_LABELS = {{
    {NO_CONTAINER, "EMPTY - "},
    {"1", "CABINET -"},
    {"2", "CLOSET -"},
    {"3", "CUPBOARD -"},
    {"4", "DESK -"},
    {"5", "DRESSER -"},
    {"6", "SHELVES -"},
    {"7", "TABLE -"},
    {"8", "TRUNK -"},
}};

constexpr std::array<CodeLabel, 2> TRAP_LABELS = {{
    {SAFE, " SAFE, "},
    {TRAPPED, " TRAPPED, "},
}};

// Each code is tested by itself; a code outside the table gives nothing.
template <std::size_t N>
void put_label(MapLine& line, const RoomRecord& room, RecordField field,
               const std::array<CodeLabel, N>& labels) {
    for (const CodeLabel& entry : labels) {
        if (field_equals(room, field, entry.code)) {
            append_text(line, entry.label);
        }
    }
}

// The whole map is assembled on the channel before it is written.
static_assert(ROOM_COUNT * LONGEST_MAP_LINE <= TEXT_FILE_CAPACITY);

template <std::size_t CAPACITY>
void append_number_print_text(FixedText<CAPACITY>& text, long number) {
    // The sign position is filled for positive numbers too: 7 gives " 7 " and -7 gives "-7 ".
    append_char(text, number < 0 ? '-' : ' ');
    // The magnitude as unsigned, so that the most negative number has one too.
    const unsigned long magnitude =
        number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    append_decimal(text, magnitude);
    append_char(text, ' ');
}

} // namespace

NumberPrintText number_print_text(long number) {
    NumberPrintText text;
    append_number_print_text(text, number);
    return text;
}

MapLine map_line(int room_number, const RoomRecord& room) {
    MapLine line;
    append_text(line, "ROOM");
    append_number_print_text(line, room_number);
    put_label(line, room, CONTAINER, CONTAINER_LABELS);
    // A lock field other than "0" is printed as it stands, so "R" gives " R LOCKED, ", eleven
    // characters like " UNLOCKED, ".
    if (field_equals(room, LOCK, UNLOCKED)) {
        append_text(line, " UNLOCKED, ");
    } else {
        append_char(line, ' ');
        append_text(line, field_text(room, LOCK));
        append_text(line, " LOCKED, ");
    }
    put_label(line, room, TRAP, TRAP_LABELS);
    if (field_equals(room, ENCLOSED, EMPTY_SLOT)) {
        append_text(line, " NOTHING ENCLOSED ");
    } else {
        append_text(line, field_text(room, ENCLOSED));
        append_text(line, " ENCLOSED ");
    }
    // Empty slots are printed as "00", so this part is twelve characters long in every line.
    for (const RecordField& slot : FLOOR_ITEMS) {
        append_text(line, field_text(room, slot));
        append_char(line, ' ');
    }
    append_text(line, LINE_END);
    return line;
}

void write_map_report() {
    open_text_output(MAP_CHANNEL, MAP_FILE_NAME);
    open_location_file();
    for (int number = 1; number <= ROOM_COUNT; ++number) {
        const RoomRecord room = read_room(number);
        put_text(MAP_CHANNEL, map_line(number, room).view());
    }
    close_text_output(MAP_CHANNEL);
    close_location_file();
}

} // namespace newgame
