// Start-up of the run environment, before the first step of the run.
#pragma once

#include "platform/console.hpp"

namespace newgame {

void start_up();
// Platform part: takes over what the platform needs for the run (first step of start_up).
void prepare_platform();
// Platform part: gives back what prepare_platform took over, once the run's files are closed
// and before anything waits (the key wait), so that another run may go on meanwhile.
void release_platform();
// The console flags found out at start-up.
const ConsoleFlags& console_flags();

} // namespace newgame
