// The program's answers on its standard output and its refusals on standard error, written
// whole and unbuffered, with the system's word on a write that failed.
#pragma once

#include <cstdint>
#include <string_view>

namespace newgame {

enum class StandardStream : std::uint8_t { output, error };

struct StreamWrite {
    bool written = true;
    const char* why = nullptr; // the system's text of the error; none when it named none
};

// Writes all the bytes, lines ending as text lines end on the platform.
StreamWrite write_to_stream(StandardStream stream, std::string_view bytes);

} // namespace newgame
