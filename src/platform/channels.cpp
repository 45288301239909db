#include "platform/channels.hpp"

#include "platform/failure.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace newgame {

namespace {

std::array<Channel, CHANNEL_COUNT> channels;

Channel& channel(int number) {
    return channels.at(static_cast<std::size_t>(number - 1));
}

// The one place where a short write is sorted: the platform stored fewer bytes than it was
// given and named no error, so the medium is full.
FileError error_of_write(const FileResult& written, std::size_t given) {
    if (written.error != FileError::none) {
        return written.error;
    }
    return written.count < given ? FileError::no_space : FileError::none;
}

} // namespace

void require_closed_channel(int number, const std::source_location& where) {
    if (channel(number).use != ChannelUse::closed) {
        fail_run(FailureCode::file_already_open, where);
    }
}

void claim_channel(int number, ChannelUse use, NativeFile file) {
    channel(number) = Channel{use, file, {}};
}

Channel& require_channel(int number, ChannelUse use, const std::source_location& where) {
    Channel& open = channel(number);
    if (open.use != use) {
        fail_run(FailureCode::path_file_access_error, where);
    }
    return open;
}

std::optional<Channel> release_channel(int number, ChannelUse use) {
    Channel& open = channel(number);
    if (open.use != use) {
        return std::nullopt;
    }
    std::optional<Channel> released = std::move(open);
    open = Channel{};
    return released;
}

FileError write_bytes_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> bytes) {
    return error_of_write(write_file_at(file, offset, bytes), bytes.size());
}

FileError write_pending_text(const Channel& text) {
    const std::span<const std::byte> bytes = std::as_bytes(std::span(text.pending_text));
    FileResult outcome{FileError::none, text.file, 0};
    while (outcome.count < bytes.size()) {
        const FileResult result =
            write_file_at(text.file, outcome.count, bytes.subspan(outcome.count));
        if (result.error != FileError::none || result.count == 0) {
            outcome.error = result.error;
            break;
        }
        outcome.count += result.count;
    }
    return error_of_write(outcome, bytes.size());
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
