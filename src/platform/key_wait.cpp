#include "platform/console.hpp"

#include "platform/contract.hpp"

namespace newgame {

namespace {

constexpr std::string_view KEY_PROMPT_LINE = "\r\nHit any key to return to system";
constexpr std::string_view LINE_END = "\r\n";
// Long enough that a key still held down, or pressed as the report appeared, falls into the
// type-ahead that is then discarded instead of answering the prompt.
constexpr unsigned KEY_WAIT_PAUSE_MILLISECONDS = 250;

} // namespace

void wait_for_key_to_return() {
    write_standard_output(KEY_PROMPT_LINE);
    if constexpr (KEYBOARD_IS_TAKEN_OVER) {
        if (!take_keyboard_for_key_wait()) {
            write_standard_output(LINE_END); // no keyboard to wait on: the prompt's line ends
            return;
        }
    }
    pause_for_milliseconds(KEY_WAIT_PAUSE_MILLISECONDS);
    discard_typed_keys();
    read_one_key_unseen();
    write_standard_output(LINE_END);
    if constexpr (KEYBOARD_IS_TAKEN_OVER) {
        give_keyboard_back();
    }
}

} // namespace newgame
