// Text files written for the game and the operator. A text file is assembled in memory
// and written out in one go when its channel is closed; every line ends with CR LF.
#pragma once

#include <source_location>
#include <string_view>

namespace newgame {

constexpr std::string_view LINE_END = "\r\n";

// Creates the file, or empties it when present, and opens it on the channel.
void open_text_output(int channel_number, const char* name,
                      const std::source_location& where = std::source_location::current());
// Adds the text to what the channel holds; the channel must be open for text.
void put_text(int channel_number, std::string_view text,
              const std::source_location& where = std::source_location::current());
// Writes out what the channel holds and closes it.
void close_text_output(int channel_number,
                       const std::source_location& where = std::source_location::current());

} // namespace newgame
