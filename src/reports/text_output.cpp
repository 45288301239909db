#include "reports/text_output.hpp"

#include "platform/channels.hpp"
#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"
#include "platform/file_failure.hpp"

#include <optional>

namespace newgame {

namespace {

[[noreturn]] void fail_text(FileError error, FileStep step, const std::source_location& where) {
    fail_run(failure_for_file_error(error, step, FileKind::text_file), where);
}

} // namespace

void open_text_output(int channel_number, const char* name, const std::source_location& where) {
    require_closed_channel(channel_number, where);
    const FileResult opened = open_or_create_for_writing(name);
    if (opened.error != FileError::none) {
        fail_text(opened.error, FileStep::create, where);
    }
    claim_channel(channel_number, ChannelUse::text_file, opened.file);
    // Emptied only once it is known to be this name's own file.
    check_opened_file(name, opened.identity, where);
    if (const FileError emptied = empty_file(opened.file); emptied != FileError::none) {
        fail_text(emptied, FileStep::write, where);
    }
}

void put_text(int channel_number, std::string_view text, const std::source_location& where) {
    require_channel(channel_number, ChannelUse::text_file, where).pending_text += text;
}

void close_text_output(int channel_number, const std::source_location& where) {
    // Taken off the channel first: if writing fails, the failure stop must not write the
    // same text a second time.
    const std::optional<Channel> closing = release_channel(channel_number, ChannelUse::text_file);
    if (!closing) {
        return;
    }
    if (const FileError written = write_pending_text(*closing); written != FileError::none) {
        close_file(closing->file);
        fail_text(written, FileStep::write, where);
    }
    if (const FileError closed = close_file(closing->file); closed != FileError::none) {
        fail_text(closed, FileStep::close, where);
    }
}

} // namespace newgame
