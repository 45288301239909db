#include "platform/startup.hpp"

#include "platform/failure.hpp"
#include "platform/shell.hpp"

namespace newgame {

namespace {

ConsoleFlags found_console_flags;

} // namespace

// The console flags come before the turn: a run refused its turn stops with the full report,
// and at a console waits for its key like any other failed run. The interpreter is fixed
// before anything waits, so that nothing a player does during the wait can change it. Break
// checking goes off, with the signals held off, last, after the turn: a run that waits for its
// turn has touched nothing yet, and Ctrl-C still ends it while it waits.
void start_up() {
    prepare_platform();
    fix_interpreter();
    found_console_flags = read_console_flags();
    if (take_runs_turn() == RunsTurn::refused) {
        fail_run(FailureCode::permission_denied, std::source_location::current());
    }
    hold_off_signals();
}

const ConsoleFlags& console_flags() {
    return found_console_flags;
}

} // namespace newgame
