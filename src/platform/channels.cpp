#include "platform/channels.hpp"

#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"
#include "platform/file_failure.hpp"
#include "platform/file_io.hpp"
#include "platform/file_opening.hpp"
#include "platform/file_writing.hpp"
#include "platform/fixed_text.hpp"

#include <array>
#include <cstddef>
#include <span>

namespace newgame {

namespace {

struct Channel {
    ChannelUse use = ChannelUse::closed;
    NativeFile file{};
};

std::array<Channel, CHANNEL_COUNT> channels;
// A text file is assembled here, written at closing. Kept apart from the channels, whose
// closed state is no zero, so that the buffers stay all zero and take no room in the program.
using PendingText = FixedText<TEXT_FILE_CAPACITY>;
std::array<PendingText, CHANNEL_COUNT> pending_texts;

PendingText& pending_text_of(const Channel& open) {
    return pending_texts[static_cast<std::size_t>(&open - channels.data())];
}

// The channel numbers are the run's own constants, 1 and 2.
Channel& channel(int number) {
    return channels[static_cast<std::size_t>(number - 1)];
}

Channel& channel_open_for(int number, ChannelUse use, const std::source_location& where) {
    Channel& open = channel(number);
    if (open.use != use) {
        fail_run(FailureCode::path_file_access_error, where);
    }
    return open;
}

// Stops the run with the failure that the error means for a file of the use at the step.
[[noreturn]] void fail_file_step(ChannelUse use, FileError error, FileStep step,
                                 const std::source_location& where) {
    fail_run(failure_for_file_error(error, step, use), where);
}

// Where the record of that number starts; records are numbered from 1.
std::uint64_t record_offset(int record_number, std::size_t record_length,
                            const std::source_location& where) {
    if (record_number < 1) {
        fail_run(FailureCode::bad_record_number, where);
    }
    return static_cast<std::uint64_t>(record_number - 1) * record_length;
}

bool refused_for_access(FileError error) {
    return error == FileError::access_denied;
}

// A missing record file is created empty, closed, and opened again as an existing file.
// A file that refuses reading and writing may still be opened for one of them; the first
// operation it cannot do then stops the run.
FileResult open_for_records(const char* name, const std::source_location& where) {
    FileResult opened = open_existing_file(name, FileAccess::read_write);
    if (opened.error == FileError::file_missing) {
        const FileResult created = open_or_create_for_writing(name);
        if (created.error != FileError::none) {
            fail_file_step(ChannelUse::record_file, created.error, FileStep::create, where);
        }
        if (const FileError closed = close_file(created.file); closed != FileError::none) {
            fail_file_step(ChannelUse::record_file, closed, FileStep::close, where);
        }
        opened = open_existing_file(name, FileAccess::read_write);
    }
    if (refused_for_access(opened.error)) {
        opened = open_existing_file(name, FileAccess::write_only);
    }
    if (refused_for_access(opened.error)) {
        opened = open_existing_file(name, FileAccess::read_only);
    }
    if (opened.error != FileError::none) {
        fail_file_step(ChannelUse::record_file, opened.error, FileStep::open, where);
    }
    return opened;
}

FileResult open_for_text(const char* name, const std::source_location& where) {
    const FileResult opened = open_or_create_for_writing(name);
    if (opened.error != FileError::none) {
        fail_file_step(ChannelUse::text_file, opened.error, FileStep::create, where);
    }
    return opened;
}

FileError write_pending_text(const Channel& text) {
    const PendingText& held = pending_text_of(text);
    const std::span pending(held.bytes.data(), held.length);
    return write_whole_file(text.file, std::as_bytes(pending));
}

// The channel closed and emptied, in place: it holds a whole text file, far too much to copy
// on the stack.
void mark_channel_closed(Channel& open) {
    open.use = ChannelUse::closed;
    open.file = NativeFile{};
    pending_text_of(open).length = 0;
}

void open_on_channel(int number, ChannelUse use, const char* name,
                     const std::source_location& where) {
    if (channel(number).use != ChannelUse::closed) {
        fail_run(FailureCode::file_already_open, where);
    }
    const FileResult opened =
        use == ChannelUse::text_file ? open_for_text(name, where) : open_for_records(name, where);
    // On the channel before it is checked, so that the failure stop closes it.
    Channel& opening = channel(number);
    opening.use = use;
    opening.file = opened.file;
    pending_text_of(opening).length = 0;
    check_opened_file(name, opened.identity, where);
    if (use != ChannelUse::text_file) {
        return;
    }
    if (const FileError emptied = empty_file(opened.file); emptied != FileError::none) {
        fail_file_step(use, emptied, FileStep::write, where);
    }
}

void close_on_channel(int number, ChannelUse use, const std::source_location& where) {
    Channel& open = channel(number);
    if (open.use != use) {
        return;
    }
    // Taken off the channel before anything can fail: the failure stop must not write the
    // same text a second time.
    const NativeFile file = open.file;
    const FileError written =
        use == ChannelUse::text_file ? write_pending_text(open) : FileError::none;
    mark_channel_closed(open);
    if (written != FileError::none) {
        close_file(file);
        fail_file_step(use, written, FileStep::write, where);
    }
    if (const FileError closed = close_file(file); closed != FileError::none) {
        fail_file_step(use, closed, FileStep::close, where);
    }
}

} // namespace

void open_record_file(int number, const char* name, const std::source_location& where) {
    open_on_channel(number, ChannelUse::record_file, name, where);
}

void read_record(int number, int record_number, std::span<std::byte> record,
                 const std::source_location& where) {
    const NativeFile file = channel_open_for(number, ChannelUse::record_file, where).file;
    const std::uint64_t offset = record_offset(record_number, record.size(), where);
    if (const FileResult read = read_file_at(file, offset, record); read.error != FileError::none) {
        fail_file_step(ChannelUse::record_file, read.error, FileStep::read, where);
    }
}

void write_record(int number, int record_number, std::span<const std::byte> record,
                  const std::source_location& where) {
    const NativeFile file = channel_open_for(number, ChannelUse::record_file, where).file;
    const std::uint64_t offset = record_offset(record_number, record.size(), where);
    if (const FileError written = write_bytes_at(file, offset, record);
        written != FileError::none) {
        fail_file_step(ChannelUse::record_file, written, FileStep::write, where);
    }
}

void close_record_file(int number, const std::source_location& where) {
    close_on_channel(number, ChannelUse::record_file, where);
}

void open_text_output(int number, const char* name, const std::source_location& where) {
    open_on_channel(number, ChannelUse::text_file, name, where);
}

void put_text(int number, std::string_view text, const std::source_location& where) {
    Channel& open = channel_open_for(number, ChannelUse::text_file, where);
    // Refused whole, so that the failure stop writes out the text as it stood before.
    PendingText& held = pending_text_of(open);
    if (text.size() > TEXT_FILE_CAPACITY - held.length) {
        fail_run(FailureCode::out_of_string_space, where);
    }
    append_text(held, text);
}

void close_text_output(int number, const std::source_location& where) {
    close_on_channel(number, ChannelUse::text_file, where);
}

void close_every_channel() {
    for (Channel& open : channels) {
        if (open.use == ChannelUse::closed) {
            continue;
        }
        if (open.use == ChannelUse::text_file) {
            write_pending_text(open);
        }
        close_file(open.file);
        mark_channel_closed(open);
    }
}

} // namespace newgame
