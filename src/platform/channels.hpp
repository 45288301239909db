// The run's file channels. Channel 1 serves BULLETIN.WAL, PLAYER.IDX and LOCATION.DAT in
// turn, channel 2 serves ASCI-MAP. The failure stop closes whatever is open here.
#pragma once

#include "platform/file_io.hpp"

#include <string>

namespace newgame {

constexpr int CHANNEL_COUNT = 2;

enum class ChannelUse : std::uint8_t { closed, record_file, text_file };

struct Channel {
    ChannelUse use = ChannelUse::closed;
    NativeFile file{};
    std::string pending_text; // a text file is assembled here and written at closing
};

// Channel number 1 or 2.
Channel& channel(int number);
// Writes the channel's pending text at the start of its file: until all of it is stored, the
// platform refuses a write, or a write stores nothing. The count says how much was stored.
FileResult write_pending_text(const Channel& text);
// Writes out what text channels hold and closes every channel; errors are ignored,
// because this runs only on the way out.
void close_every_channel();

} // namespace newgame
