#include "platform/channels.hpp"

#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"
#include "platform/file_writing.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

namespace newgame {

namespace {

struct Channel {
    ChannelUse use = ChannelUse::closed;
    NativeFile file{};
    std::string pending_text; // a text file is assembled here and written at closing
};

std::array<Channel, CHANNEL_COUNT> channels;

Channel& channel(int number) {
    return channels.at(static_cast<std::size_t>(number - 1));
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
    return write_whole_file(text.file, std::as_bytes(std::span(text.pending_text)));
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
    channel(number) = Channel{use, opened.file, {}};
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
    channel_open_for(number, ChannelUse::text_file, where).pending_text += text;
}

void close_on_channel(int number, ChannelUse use, const std::source_location& where) {
    Channel& open = channel(number);
    if (open.use != use) {
        return;
    }
    // Taken off the channel first: if writing fails, the failure stop must not write the
    // same text a second time.
    const Channel closing = std::exchange(open, Channel{});
    if (use == ChannelUse::text_file) {
        if (const FileError written = write_pending_text(closing); written != FileError::none) {
            close_file(closing.file);
            fail_file_step(use, written, FileStep::write, where);
        }
    }
    if (const FileError closed = close_file(closing.file); closed != FileError::none) {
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
        open = Channel{};
    }
}

} // namespace newgame
