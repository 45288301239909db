#include "world/location_file.hpp"

#include "platform/channels.hpp"
#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"
#include "platform/file_failure.hpp"

#include <algorithm>
#include <optional>

namespace newgame {

namespace {

[[noreturn]] void fail_location(FileError error, FileStep step, const std::source_location& where) {
    fail_run(failure_for_file_error(error, step, FileKind::location_file), where);
}

std::uint64_t record_offset(int record_number, const std::source_location& where) {
    if (record_number < 1) {
        fail_run(FailureCode::bad_record_number, where);
    }
    return static_cast<std::uint64_t>(record_number - 1) * ROOM_RECORD_LENGTH;
}

bool refused_for_access(FileError error) {
    return error == FileError::access_denied;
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
    require_closed_channel(LOCATION_CHANNEL, where);
    FileResult opened = open_existing_file(LOCATION_FILE_NAME, FileAccess::read_write);
    if (opened.error == FileError::file_missing) {
        // Create it empty, close it, and open it again as an existing file. Creation never
        // empties a file that appeared in the meantime.
        const FileResult created = open_or_create_for_writing(LOCATION_FILE_NAME);
        if (created.error != FileError::none) {
            fail_location(created.error, FileStep::create, where);
        }
        if (const FileError closed = close_file(created.file); closed != FileError::none) {
            fail_location(closed, FileStep::close, where);
        }
        opened = open_existing_file(LOCATION_FILE_NAME, FileAccess::read_write);
    }
    // A file that refuses reading and writing may still be opened for one of them; the
    // first operation it cannot do then stops the run.
    if (refused_for_access(opened.error)) {
        opened = open_existing_file(LOCATION_FILE_NAME, FileAccess::write_only);
    }
    if (refused_for_access(opened.error)) {
        opened = open_existing_file(LOCATION_FILE_NAME, FileAccess::read_only);
    }
    if (opened.error != FileError::none) {
        fail_location(opened.error, FileStep::open, where);
    }
    claim_channel(LOCATION_CHANNEL, ChannelUse::record_file, opened.file);
    check_opened_file(LOCATION_FILE_NAME, opened.identity, where);
}

RoomRecord read_room(int record_number, const std::source_location& where) {
    const Channel& location = require_channel(LOCATION_CHANNEL, ChannelUse::record_file, where);
    const std::uint64_t offset = record_offset(record_number, where);
    RoomRecord read_in{};
    const FileResult result =
        read_file_at(location.file, offset, std::as_writable_bytes(std::span(read_in.bytes)));
    if (result.error != FileError::none) {
        fail_location(result.error, FileStep::read, where);
    }
    // Bytes past the end of the file stay zero.
    return read_in;
}

void write_room(int record_number, const RoomRecord& room, const std::source_location& where) {
    const Channel& location = require_channel(LOCATION_CHANNEL, ChannelUse::record_file, where);
    const std::uint64_t offset = record_offset(record_number, where);
    const FileError written =
        write_bytes_at(location.file, offset, std::as_bytes(std::span(room.bytes)));
    if (written != FileError::none) {
        fail_location(written, FileStep::write, where);
    }
}

void close_location_file(const std::source_location& where) {
    const std::optional<Channel> location =
        release_channel(LOCATION_CHANNEL, ChannelUse::record_file);
    if (!location) {
        return;
    }
    if (const FileError closed = close_file(location->file); closed != FileError::none) {
        fail_location(closed, FileStep::close, where);
    }
}

} // namespace newgame
