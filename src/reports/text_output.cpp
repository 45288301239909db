#include "reports/text_output.hpp"

#include "platform/channels.hpp"
#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"
#include "platform/file_failure.hpp"

#include <cstddef>

namespace newgame {

namespace {

[[noreturn]] void fail_text(FileError error, FileStep step, const std::source_location& where) {
    fail_run(failure_for_file_error(error, step, FileKind::text_file), where);
}

} // namespace

void open_text_output(int channel_number, const char* name, const std::source_location& where) {
    Channel& text = channel(channel_number);
    if (text.use != ChannelUse::closed) {
        fail_run(FailureCode::file_already_open, where);
    }
    const FileResult opened = open_or_create_for_writing(name);
    if (opened.error != FileError::none) {
        fail_text(opened.error, FileStep::create, where);
    }
    text.use = ChannelUse::text_file;
    text.file = opened.file;
    text.pending_text.clear();
    // Emptied only once it is known to be this name's own file.
    if (const FileError looked = check_opened_file(name, opened.file, where);
        looked != FileError::none) {
        fail_text(looked, FileStep::create, where);
    }
    if (const FileError emptied = empty_file(opened.file); emptied != FileError::none) {
        fail_text(emptied, FileStep::write, where);
    }
}

void put_text(int channel_number, std::string_view text) {
    channel(channel_number).pending_text += text;
}

void close_text_output(int channel_number, const std::source_location& where) {
    Channel& text = channel(channel_number);
    if (text.use != ChannelUse::text_file) {
        return;
    }
    // Taken off the channel first: if writing fails, the failure stop must not write the
    // same text a second time.
    const Channel closing = std::move(text);
    text = Channel{};
    const FileResult written = write_pending_text(closing);
    if (written.error != FileError::none) {
        close_file(closing.file);
        fail_text(written.error, FileStep::write, where);
    }
    if (written.count < closing.pending_text.size()) {
        close_file(closing.file);
        fail_run(FailureCode::disk_full, where);
    }
    if (const FileError closed = close_file(closing.file); closed != FileError::none) {
        fail_text(closed, FileStep::close, where);
    }
}

} // namespace newgame
