#include "platform/startup_windows.hpp"
#include "platform/startup.hpp"

#include <windows.h>

namespace newgame {

namespace {
UINT saved_error_mode = 0;
}

// A failing device must become a failure of the run, never a dialog asking the user.
// Windows has no version to check against, no shared memory pool to claim and no break
// setting of its own for the run to switch.
void prepare_platform() {
    saved_error_mode = SetErrorMode(run_error_mode());
}

unsigned operator_error_mode() {
    return saved_error_mode;
}

unsigned run_error_mode() {
    return SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
}

// The error mode stays as set: it only keeps dialogs away until the program ends.
void release_platform() {}

} // namespace newgame
