// The console: whether the standard handles are the console, the report output,
// screen clearing and the key wait of the failure stop.
#pragma once

#include <string_view>

namespace newgame {

struct ConsoleFlags {
    bool output_is_console = false;
    bool input_is_console = false;
};

// Found out once at start-up.
ConsoleFlags read_console_flags();
// Writes the bytes to standard output as they are, unbuffered.
void write_standard_output(std::string_view bytes);
// Blanks the display itself and homes the cursor; never writes to standard output.
void clear_screen();
// CR LF, "Hit any key to return to system", a pause, type-ahead discarded, one key read
// without echo, CR LF. Only called when both standard handles are the console.
void wait_for_key_to_return();

} // namespace newgame
