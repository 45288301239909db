// The runs' own lock on Linux: one lock file for all the runs of one operator, in a place
// that only the operator and root can write, so that no player can hold a run up.
#pragma once

#include "platform/startup.hpp"

namespace newgame {

// Takes the lock, waiting at most `wait_seconds` for another run to give it up.
RunsTurn take_runs_lock(unsigned wait_seconds);
// Gives the lock up, if it was taken.
void give_up_runs_lock();

} // namespace newgame
