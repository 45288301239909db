// What start-up did to the signals of the process, for the parts of the Linux platform that
// hand the operator's settings on (the interpreter) or put them back (every end).
#pragma once

#include <csignal>

namespace newgame {

struct StartUpSignals {
    sigset_t operator_mask{}; // the signal mask the program was started with
    sigset_t made_ignored{};  // signals start-up ignored that the operator had at default
    sigset_t held_off{};      // terminating signals blocked until the files are whole
};

const StartUpSignals& start_up_signals();

} // namespace newgame
