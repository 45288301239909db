#include "platform/channels.hpp"

#include <array>
#include <cstddef>

namespace newgame {

namespace {
std::array<Channel, CHANNEL_COUNT> channels;
}

Channel& channel(int number) {
    return channels.at(static_cast<std::size_t>(number - 1));
}

FileResult write_pending_text(const Channel& text) {
    const auto* bytes = reinterpret_cast<const std::byte*>(text.pending_text.data());
    const std::size_t size = text.pending_text.size();
    FileResult outcome{FileError::none, text.file, 0};
    while (outcome.count < size) {
        const FileResult result =
            write_file_at(text.file, outcome.count, {bytes + outcome.count, size - outcome.count});
        if (result.error != FileError::none) {
            outcome.error = result.error;
            break;
        }
        if (result.count == 0) {
            break;
        }
        outcome.count += result.count;
    }
    return outcome;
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
