// LOCATION.DAT: one 33-byte record for each of the 144 rooms, always on channel 1. A pass
// works on one record at a time: it reads a room, or makes one afresh, changes its fields
// and writes it back.
#pragma once

#include <array>
#include <cstddef>
#include <source_location>
#include <string_view>

namespace newgame {

constexpr int ROOM_COUNT = 144;
constexpr std::size_t ROOM_RECORD_LENGTH = 33;
constexpr const char* LOCATION_FILE_NAME = "LOCATION.DAT";

// One record as it stands in the file; the fields are fixed windows onto these bytes.
struct RoomRecord {
    std::array<char, ROOM_RECORD_LENGTH> bytes{};
};

// A field: where its window starts in the record and how wide it is.
struct RecordField {
    std::size_t offset = 0;
    std::size_t width = 0;
};

constexpr std::size_t FLOOR_SLOT_COUNT = 4;
constexpr std::size_t EXTRA_SLOT_COUNT = 10;
constexpr std::size_t ITEM_CODE_WIDTH = 2;

constexpr RecordField CONTAINER{0, 1};
constexpr RecordField LOCK{1, 1};
constexpr RecordField TRAP{2, 1};
constexpr RecordField ENCLOSED{3, ITEM_CODE_WIDTH};

// Item slots side by side from the first offset on.
template <std::size_t COUNT>
constexpr std::array<RecordField, COUNT> item_slots(std::size_t first_offset) {
    std::array<RecordField, COUNT> slots{};
    for (std::size_t i = 0; i < COUNT; ++i) {
        slots[i] = RecordField{first_offset + ITEM_CODE_WIDTH * i, ITEM_CODE_WIDTH};
    }
    return slots;
}
// Floor slots 1 to 4 right after the enclosed slot, then the ten extra slots that the system
// keeps empty, which end the record.
constexpr std::array<RecordField, FLOOR_SLOT_COUNT> FLOOR_ITEMS =
    item_slots<FLOOR_SLOT_COUNT>(ENCLOSED.offset + ENCLOSED.width);
constexpr std::array<RecordField, EXTRA_SLOT_COUNT> EXTRA_ITEMS =
    item_slots<EXTRA_SLOT_COUNT>(FLOOR_ITEMS.back().offset + ITEM_CODE_WIDTH);
static_assert(EXTRA_ITEMS.back().offset + ITEM_CODE_WIDTH == ROOM_RECORD_LENGTH);

// The codes of the one-character fields. Containers "1" to "8" are the kinds of container.
constexpr std::string_view NO_CONTAINER = "0";
constexpr int CONTAINER_KIND_COUNT = 8;
constexpr std::string_view UNLOCKED = "0"; // a locked container holds its lock letter
constexpr std::string_view SAFE = "0";
constexpr std::string_view TRAPPED = "1";

// The two-digit item code text: "00" for an empty slot, "01" to "56" for items 1 to 56.
using ItemCode = std::array<char, ITEM_CODE_WIDTH>;
constexpr std::string_view EMPTY_SLOT = "00";
ItemCode item_code(int item_number);
inline std::string_view item_code_text(const ItemCode& code) {
    return {code.data(), code.size()};
}

// The field's text as it stands, exactly its width.
std::string_view field_text(const RoomRecord& record, RecordField field);
// Stores the text left-justified, filled with blanks, cut at the field's width.
void assign_field(RoomRecord& record, RecordField field, std::string_view text);
// Byte-for-byte equality: texts of different lengths are never equal.
bool field_equals(const RoomRecord& record, RecordField field, std::string_view text);

// Opens LOCATION.DAT as channel 1.
void open_location_file(const std::source_location& where = std::source_location::current());
// Record n as it stands; what lies past the end of the file reads as zero bytes.
[[nodiscard]] RoomRecord
read_room(int record_number, const std::source_location& where = std::source_location::current());
// Stores the room as record n, all 33 bytes in one write.
void write_room(int record_number, const RoomRecord& room,
                const std::source_location& where = std::source_location::current());
// Closes channel 1; closing a channel that is not open does nothing.
void close_location_file(const std::source_location& where = std::source_location::current());

} // namespace newgame
