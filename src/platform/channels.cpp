#include "platform/channels.hpp"

#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"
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

FileKind kind_of(ChannelUse use) {
    return use == ChannelUse::text_file ? FileKind::text_file : FileKind::location_file;
}

bool refused_for_access(FileError error) {
    return error == FileError::access_denied;
}

// A missing record file is created empty, closed, and opened again as an existing file.
// A file that refuses reading and writing may still be opened for one of them; the first
// operation it cannot do then stops the run.
FileResult open_record_file(const char* name, const std::source_location& where) {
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

FileResult open_text_file(const char* name, const std::source_location& where) {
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

// In place: a channel holds a whole text file, far too much to copy on the stack.
void take_off_channel(Channel& open) {
    open.use = ChannelUse::closed;
    open.file = NativeFile{};
    pending_text_of(open).length = 0;
}

} // namespace

void open_on_channel(int number, ChannelUse use, const char* name,
                     const std::source_location& where) {
    if (channel(number).use != ChannelUse::closed) {
        fail_run(FailureCode::file_already_open, where);
    }
    const FileResult opened =
        use == ChannelUse::text_file ? open_text_file(name, where) : open_record_file(name, where);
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

NativeFile channel_file(int number, ChannelUse use, const std::source_location& where) {
    return channel_open_for(number, use, where).file;
}

void append_channel_text(int number, std::string_view text, const std::source_location& where) {
    Channel& open = channel_open_for(number, ChannelUse::text_file, where);
    // Refused whole, so that the failure stop writes out the text as it stood before.
    PendingText& held = pending_text_of(open);
    if (text.size() > TEXT_FILE_CAPACITY - held.length) {
        fail_run(FailureCode::out_of_string_space, where);
    }
    append_text(held, text);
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
    take_off_channel(open);
    if (written != FileError::none) {
        close_file(file);
        fail_file_step(use, written, FileStep::write, where);
    }
    if (const FileError closed = close_file(file); closed != FileError::none) {
        fail_file_step(use, closed, FileStep::close, where);
    }
}

void fail_file_step(ChannelUse use, FileError error, FileStep step,
                    const std::source_location& where) {
    fail_run(failure_for_file_error(error, step, kind_of(use)), where);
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
        take_off_channel(open);
    }
}

} // namespace newgame
