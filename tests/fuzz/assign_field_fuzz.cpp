// Any text into any field of any record: the field gets the text's first characters, cut
// at its width or filled with blanks, and not one byte outside the field changes.
#include "world/location_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The eighteen fields in record order.
std::array<newgame::RecordField, 18> all_fields() {
    std::array<newgame::RecordField, 18> fields{newgame::CONTAINER, newgame::LOCK, newgame::TRAP,
                                                newgame::ENCLOSED};
    std::copy(newgame::FLOOR_ITEMS.begin(), newgame::FLOOR_ITEMS.end(), fields.begin() + 4);
    std::copy(newgame::EXTRA_ITEMS.begin(), newgame::EXTRA_ITEMS.end(), fields.begin() + 8);
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t RECORD = newgame::ROOM_RECORD_LENGTH;
    if (size < 1 + RECORD) {
        return 0;
    }
    static const std::array<newgame::RecordField, 18> FIELDS = all_fields();
    const newgame::RecordField field = FIELDS[data[0] % FIELDS.size()];
    newgame::RoomRecord record{};
    std::memcpy(record.bytes.data(), data + 1, RECORD);
    const newgame::RoomRecord before = record;
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + RECORD),
                                size - 1 - RECORD);

    newgame::assign_field(record, field, text);

    for (std::size_t at = 0; at < RECORD; ++at) {
        char expected = before.bytes[at];
        if (at >= field.offset && at < field.offset + field.width) {
            const std::size_t in_field = at - field.offset;
            expected = in_field < text.size() ? text[in_field] : ' ';
        }
        if (record.bytes[at] != expected) {
            std::abort();
        }
    }
    if (newgame::field_text(record, field).size() != field.width) {
        std::abort();
    }
    return 0;
}
