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
// without echo, CR LF. Only called when both standard handles are the console. The same
// sequence on every platform, made of the platform's steps below.
void wait_for_key_to_return();

// System primitives: the steps of the key wait, in the order it takes them.
// Takes the keyboard over: from here on a key is neither shown nor waits for a line, the
// break keys are keys like any other, and whatever ends the program meanwhile gives the
// keyboard back first. False when the keyboard cannot be taken over; then nothing was
// changed and there is nothing to wait on.
bool take_keyboard_for_key_wait();
// Does nothing for the given time.
void pause_for_milliseconds(unsigned milliseconds);
// Drops every key typed so far.
void discard_typed_keys();
// Waits for one key press and takes all of it, unseen; returns at once when the keyboard is
// gone.
void read_one_key_unseen();
// Puts back what take_keyboard_for_key_wait changed.
void give_keyboard_back();

} // namespace newgame
