#include "reports/map_report.hpp"

#include "platform/channels.hpp"
#include "reports/text_output.hpp"

#include <array>
#include <string_view>

namespace newgame {

namespace {

struct CodeLabel {
    std::string_view code;
    std::string_view label;
};

constexpr std::array<CodeLabel, 9> CONTAINER_LABELS = {{
    {"0", "EMPTY - "},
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
    {"0", " SAFE, "},
    {"1", " TRAPPED, "},
}};

// Each code is tested by itself; a code outside the table gives nothing.
template <std::size_t N>
void put_label(std::string& line, const RoomRecord& room, RecordField field,
               const std::array<CodeLabel, N>& labels) {
    for (const CodeLabel& entry : labels) {
        if (field_equals(room, field, entry.code)) {
            line += entry.label;
        }
    }
}

} // namespace

std::string number_print_text(long number) {
    std::string text = number < 0 ? "-" : " ";
    text += std::to_string(number < 0 ? -number : number);
    text += ' ';
    return text;
}

std::string map_line(int room_number, const RoomRecord& room) {
    std::string line = "ROOM";
    line += number_print_text(room_number);
    put_label(line, room, CONTAINER, CONTAINER_LABELS);
    if (field_equals(room, LOCK, "0")) {
        line += " UNLOCKED, ";
    } else {
        line += ' ';
        line += field_text(room, LOCK);
        line += " LOCKED, ";
    }
    put_label(line, room, TRAP, TRAP_LABELS);
    if (field_equals(room, ENCLOSED, EMPTY_SLOT)) {
        line += " NOTHING ENCLOSED ";
    } else {
        line += field_text(room, ENCLOSED);
        line += " ENCLOSED ";
    }
    for (const RecordField& slot : FLOOR_ITEMS) {
        line += field_text(room, slot);
        line += ' ';
    }
    line += LINE_END;
    return line;
}

void write_map_report() {
    open_text_output(MAP_CHANNEL, MAP_FILE_NAME);
    open_location_file();
    for (int number = 1; number <= ROOM_COUNT; ++number) {
        const RoomRecord room = read_room(number);
        put_text(MAP_CHANNEL, map_line(number, room));
    }
    close_text_output(MAP_CHANNEL);
    close_location_file();
}

} // namespace newgame
