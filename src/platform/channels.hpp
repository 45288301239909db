// The run's file channels. A channel holds at most one open file at a time; the failure
// stop closes whatever is open here.
#pragma once

#include "platform/file_io.hpp"

#include <optional>
#include <source_location>
#include <span>
#include <string>

namespace newgame {

// Channel 1 serves BULLETIN.WAL, PLAYER.IDX and LOCATION.DAT in turn, channel 2 serves
// ASCI-MAP; both are open at once only while the map is written.
constexpr int WALL_CHANNEL = 1; // BULLETIN.WAL and PLAYER.IDX
constexpr int LOCATION_CHANNEL = 1;
constexpr int MAP_CHANNEL = 2;
constexpr int CHANNEL_COUNT = 2;

enum class ChannelUse : std::uint8_t { closed, record_file, text_file };

struct Channel {
    ChannelUse use = ChannelUse::closed;
    NativeFile file{};
    std::string pending_text; // a text file is assembled here and written at closing
};

// Stops the run with "File already open" unless the channel (1 or 2) is closed. Asked
// before the file is opened, so that a refused opening leaves the file as it was.
void require_closed_channel(int number, const std::source_location& where);
// Gives the opened file to the channel for the use, with nothing pending.
void claim_channel(int number, ChannelUse use, NativeFile file);
// The channel, open for the use. Any other state stops the run with "Path/File access
// error": the file the step means to read or write is not there for it, and the run has no
// failure code of its own for a channel that is not open.
Channel& require_channel(int number, ChannelUse use, const std::source_location& where);
// Takes the file and what is pending off the channel, which is closed from then on; the
// caller closes the file. Nothing when the channel is not open for the use.
std::optional<Channel> release_channel(int number, ChannelUse use);

// A write that stores fewer bytes than it was given, with no error from the platform, found
// the medium full: both procedures then give FileError::no_space.
// One write of the bytes at the offset.
FileError write_bytes_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> bytes);
// Writes the channel's pending text at the start of its file; after a write that stores
// part of the rest comes another, until all is stored or a write stores nothing.
FileError write_pending_text(const Channel& text);
// Writes out what text channels hold and closes every channel; errors are ignored,
// because this runs only on the way out.
void close_every_channel();

} // namespace newgame
