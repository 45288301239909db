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

void close_every_channel() {
    for (Channel& open : channels) {
        if (open.use == ChannelUse::closed) {
            continue;
        }
        if (open.use == ChannelUse::text_file && !open.pending_text.empty()) {
            const auto* bytes = reinterpret_cast<const std::byte*>(open.pending_text.data());
            std::size_t written = 0;
            while (written < open.pending_text.size()) {
                const FileResult result = write_file_at(
                    open.file, written, {bytes + written, open.pending_text.size() - written});
                if (result.error != FileError::none || result.count == 0) {
                    break;
                }
                written += result.count;
            }
        }
        close_file(open.file);
        open = Channel{};
    }
}

} // namespace newgame
