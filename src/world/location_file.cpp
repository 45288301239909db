#include "world/location_file.hpp"

#include "platform/channels.hpp"
#include "platform/failure.hpp"
#include "platform/file_writing.hpp"

#include <algorithm>

namespace newgame {

namespace {

std::uint64_t record_offset(int record_number, const std::source_location& where) {
    if (record_number < 1) {
        fail_run(FailureCode::bad_record_number, where);
    }
    return static_cast<std::uint64_t>(record_number - 1) * ROOM_RECORD_LENGTH;
}

} // namespace

ItemCode item_code(int item_number) {
    return ItemCode{static_cast<char>('0' + item_number / 10 % 10),
                    static_cast<char>('0' + item_number % 10)};
}

std::string_view field_text(const RoomRecord& record, RecordField field) {
    return {record.bytes.data() + field.offset, field.width};
}

void assign_field(RoomRecord& record, RecordField field, std::string_view text) {
    const std::size_t kept = std::min(text.size(), field.width);
    char* window = record.bytes.data() + field.offset;
    std::copy_n(text.data(), kept, window);
    std::fill(window + kept, window + field.width, ' ');
}

bool field_equals(const RoomRecord& record, RecordField field, std::string_view text) {
    return field_text(record, field) == text;
}

void open_location_file(const std::source_location& where) {
    open_on_channel(GAME_FILES_CHANNEL, ChannelUse::record_file, LOCATION_FILE_NAME, where);
}

RoomRecord read_room(int record_number, const std::source_location& where) {
    const NativeFile location = channel_file(GAME_FILES_CHANNEL, ChannelUse::record_file, where);
    const std::uint64_t offset = record_offset(record_number, where);
    RoomRecord read_in{};
    const FileResult result =
        read_file_at(location, offset, std::as_writable_bytes(std::span(read_in.bytes)));
    if (result.error != FileError::none) {
        fail_file_step(ChannelUse::record_file, result.error, FileStep::read, where);
    }
    // Bytes past the end of the file stay zero.
    return read_in;
}

void write_room(int record_number, const RoomRecord& room, const std::source_location& where) {
    const NativeFile location = channel_file(GAME_FILES_CHANNEL, ChannelUse::record_file, where);
    const std::uint64_t offset = record_offset(record_number, where);
    if (const FileError written =
            write_bytes_at(location, offset, std::as_bytes(std::span(room.bytes)));
        written != FileError::none) {
        fail_file_step(ChannelUse::record_file, written, FileStep::write, where);
    }
}

void close_location_file(const std::source_location& where) {
    close_on_channel(GAME_FILES_CHANNEL, ChannelUse::record_file, where);
}

} // namespace newgame
