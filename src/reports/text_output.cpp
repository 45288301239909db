/*
 * Passes each call on to the channel functions, marked as text file use, along with the caller's
 * source location, so that they receive the place of the original call.
 */
#include "reports/text_output.hpp"

#include "platform/channels.hpp"

namespace newgame {

void open_text_output(int channel_number, const char* name, const std::source_location& where) {
    open_on_channel(channel_number, ChannelUse::text_file, name, where);
}

void put_text(int channel_number, std::string_view text, const std::source_location& where) {
    append_channel_text(channel_number, text, where);
}

void close_text_output(int channel_number, const std::source_location& where) {
    close_on_channel(channel_number, ChannelUse::text_file, where);
}

} // namespace newgame
