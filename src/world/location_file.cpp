/*
 * Gives access to the room records by field and by number. The field functions work on a record in
 * memory only; a change reaches the file when write_room is called, between opening and closing
 * the location file.
 */
#include "world/location_file.hpp"

#include "platform/channels.hpp"

#include <algorithm>

namespace newgame {

// Keeps the last two digits: 7 gives "07", 56 gives "56".
ItemCode item_code(int item_number) {
    return ItemCode{static_cast<char>('0' + item_number / 10 % 10),
                    static_cast<char>('0' + item_number % 10)};
}

// The view points into the record, so it must not outlive it, and it shows later changes to the
// field.
std::string_view field_text(const RoomRecord& record, RecordField field) {
    return {record.bytes.data() + field.offset, field.width};
}

void assign_field(RoomRecord& record, RecordField field, std::string_view text) {
    const std::size_t kept = std::min(text.size(), field.width);
    char* window = record.bytes.data() + field.offset;
    std::copy_n(text.data(), kept, window);
    // Blanks overwrite what a longer earlier text left in the window.
    std::fill(window + kept, window + field.width, ' ');
}

bool field_equals(const RoomRecord& record, RecordField field, std::string_view text) {
    return field_text(record, field) == text;
}

void open_location_file(const std::source_location& where) {
    open_record_file(GAME_FILES_CHANNEL, LOCATION_FILE_NAME, where);
}

RoomRecord read_room(int record_number, const std::source_location& where) {
    // Bytes past the end of the file stay zero.
    RoomRecord read_in{};
    read_record(GAME_FILES_CHANNEL, record_number, std::as_writable_bytes(std::span(read_in.bytes)),
                where);
    return read_in;
}

void write_room(int record_number, const RoomRecord& room, const std::source_location& where) {
    write_record(GAME_FILES_CHANNEL, record_number, std::as_bytes(std::span(room.bytes)), where);
}

void close_location_file(const std::source_location& where) {
    close_record_file(GAME_FILES_CHANNEL, where);
}

} // namespace newgame
