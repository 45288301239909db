// The run's file channels. A channel holds at most one open file at a time, opened for one use;
// the world and the reports reach their files only through the channel's operations, and the
// failure stop closes whatever is open here.
#pragma once

#include <cstddef>
#include <source_location>
#include <span>
#include <string_view>

namespace newgame {

// Channel 1 serves the game's files BULLETIN.WAL, PLAYER.IDX and LOCATION.DAT in turn,
// channel 2 the operator's ASCI-MAP; both are open at once only while the map is written.
constexpr int GAME_FILES_CHANNEL = 1;
constexpr int MAP_CHANNEL = 2;
constexpr int CHANNEL_COUNT = 2;

// What a text file can hold. The longest is ASCI-MAP: 144 lines of at most 72 characters.
constexpr std::size_t TEXT_FILE_CAPACITY = std::size_t{144} * 72;

// Every line of a text file ends with CR LF, on every system.
constexpr std::string_view LINE_END = "\r\n";

// A channel (1 or 2) holds its file; the world and the reports ask it for a record or give it
// text, and every failure of the file stops the run from the channel, with the failure of the
// step at the caller's place.

// A record file: opened for reading and writing, falling back to writing only and then to
// reading only, and created empty when missing; a file that appears meanwhile is never
// emptied. A channel that is open is "File already open", asked before the file is opened, so
// that a refused opening leaves the file as it was.
void open_record_file(int number, const char* name, const std::source_location& where);
// The record of that number (from 1; "Bad record number" below) into `record`, whose size is
// the record length; bytes past the end of the file stay as they are. The channel must be open
// for records: any other state stops the run with "Path/File access error", as the file the
// step means to use is not there for it.
void read_record(int number, int record_number, std::span<std::byte> record,
                 const std::source_location& where);
// The record written at once.
void write_record(int number, int record_number, std::span<const std::byte> record,
                  const std::source_location& where);
// Closes the channel open for records; nothing when it is not.
void close_record_file(int number, const std::source_location& where);

// A text file: created when missing and emptied when present, only once it is known to be
// the name's own file; assembled in memory and written at closing.
void open_text_output(int number, const char* name,
                      const std::source_location& where = std::source_location::current());
// Adds the text to what the channel's text file will hold; the channel must be open for text.
// Text beyond the file's capacity stops the run with "Out of string space", before anything
// of the file is written.
void put_text(int number, std::string_view text,
              const std::source_location& where = std::source_location::current());
// Writes out what the channel holds and closes it; nothing when it is not open for text.
void close_text_output(int number,
                       const std::source_location& where = std::source_location::current());

// Writes out what text channels hold and closes every channel; errors are ignored,
// because this runs only on the way out.
void close_every_channel();

} // namespace newgame
