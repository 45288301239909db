#include "reports/map_report.hpp"

#include "platform/channels.hpp"
#include "reports/text_output.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace newgame {

namespace {

struct CodeLabel {
    std::string_view code;
    std::string_view label;
};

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
void put_label(std::string& line, const RoomRecord& room, RecordField field,
               const std::array<CodeLabel, N>& labels) {
    for (const CodeLabel& entry : labels) {
        if (field_equals(room, field, entry.code)) {
            line += entry.label;
        }
    }
}

// Room lines are far shorter: one buffer of this size serves the whole map.
constexpr std::size_t MAP_LINE_CAPACITY = 128;

void append_number_print_text(std::string& text, long number) {
    text += number < 0 ? '-' : ' ';
    // The magnitude as unsigned, so that the most negative number has one too.
    const unsigned long magnitude =
        number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    std::array<char, std::numeric_limits<unsigned long>::digits10 + 1> digits{};
    const auto converted = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
    text.append(digits.data(), converted.ptr);
    text += ' ';
}

} // namespace

std::string number_print_text(long number) {
    std::string text;
    append_number_print_text(text, number);
    return text;
}

void append_map_line(std::string& line, int room_number, const RoomRecord& room) {
    line += "ROOM";
    append_number_print_text(line, room_number);
    put_label(line, room, CONTAINER, CONTAINER_LABELS);
    if (field_equals(room, LOCK, UNLOCKED)) {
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
}

std::string map_line(int room_number, const RoomRecord& room) {
    std::string line;
    append_map_line(line, room_number, room);
    return line;
}

void write_map_report() {
    open_text_output(MAP_CHANNEL, MAP_FILE_NAME);
    open_location_file();
    std::string line;
    line.reserve(MAP_LINE_CAPACITY);
    for (int number = 1; number <= ROOM_COUNT; ++number) {
        const RoomRecord room = read_room(number);
        line.clear();
        append_map_line(line, number, room);
        put_text(MAP_CHANNEL, line);
    }
    close_text_output(MAP_CHANNEL);
    close_location_file();
}

} // namespace newgame
