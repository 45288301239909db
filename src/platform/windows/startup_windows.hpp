// What the Windows start-up took over, for the procedures that hand it back for a while.
#pragma once

#include "platform/startup.hpp"

namespace newgame {

// The error mode that newgame was started with, before it set its own.
unsigned operator_error_mode();
// The error mode that newgame runs with: no dialog for a failing device.
unsigned run_error_mode();

// The runs' turn (runs_lock_windows.cpp): waits at most `wait_seconds` for another run to
// give it up.
RunsTurn take_runs_lock(unsigned wait_seconds);
// Gives the turn up, if it was taken.
void give_up_runs_lock();

} // namespace newgame
