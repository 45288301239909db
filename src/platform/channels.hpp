// The run's file channels. A channel holds at most one open file at a time, opened for one use;
// the world and the reports reach their files only through the channel's operations, and the
// failure stop closes whatever is open here.
#pragma once

#include "platform/file_failure.hpp"
#include "platform/file_io.hpp"

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

namespace newgame {

// Channel 1 serves the game's files BULLETIN.WAL, PLAYER.IDX and LOCATION.DAT in turn,
// channel 2 the operator's ASCI-MAP; both are open at once only while the map is written.
constexpr int GAME_FILES_CHANNEL = 1;
constexpr int MAP_CHANNEL = 2;
constexpr int CHANNEL_COUNT = 2;

// What a text file can hold. The longest is ASCI-MAP: 144 lines of at most 72 characters.
constexpr std::size_t TEXT_FILE_CAPACITY = std::size_t{144} * 72;

enum class ChannelUse : std::uint8_t {
    closed,
    record_file, // read and written record by record, at once
    text_file,   // assembled in memory and written at closing
};

// Opens the file on the channel (1 or 2) for the use, or stops the run. A channel that is open
// is "File already open", asked before the file is opened, so that a refused opening leaves
// the file as it was. A record file is opened for reading and writing, falling back to
// writing only and then to reading only, and created empty when missing; a file that appears
// meanwhile is never emptied. A text file is created when missing and emptied when present,
// only once it is known to be the name's own file.
void open_on_channel(int number, ChannelUse use, const char* name,
                     const std::source_location& where);
// The file open on the channel for the use. Any other state stops the run with "Path/File
// access error": the file the step means to read or write is not there for it, and the run has
// no failure code of its own for a channel that is not open.
NativeFile channel_file(int number, ChannelUse use, const std::source_location& where);
// Adds the text to what the channel's text file will hold; the channel must be open for text.
// Text beyond the file's capacity stops the run with "Out of string space", before anything
// of the file is written.
void append_channel_text(int number, std::string_view text, const std::source_location& where);
// Closes the channel open for the use, after writing out what a text file holds; nothing when
// it is not open for the use. A failure stops the run.
void close_on_channel(int number, ChannelUse use, const std::source_location& where);
// Stops the run with the failure that the error means for a file of the use at the step.
[[noreturn]] void fail_file_step(ChannelUse use, FileError error, FileStep step,
                                 const std::source_location& where);
// Writes out what text channels hold and closes every channel; errors are ignored,
// because this runs only on the way out.
void close_every_channel();

} // namespace newgame
