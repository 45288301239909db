// What the Windows start-up took over, for the procedures that hand it back for a while.
#pragma once

namespace newgame {

// The error mode that newgame was started with, before it set its own.
unsigned operator_error_mode();
// The error mode that newgame runs with: no dialog for a failing device.
unsigned run_error_mode();

} // namespace newgame
