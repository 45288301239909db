#include "platform/startup.hpp"

#include "platform/contract.hpp"
#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"

namespace newgame {

namespace {

ConsoleFlags found_console_flags;

} // namespace

// The interpreter is chosen, and the working folder looked at, before anything waits, so that
// nothing a player does meanwhile can change them. The console flags come before the turn: a run
// refused its turn stops with the full report, and at a console waits for its key. Break checking
// and the signals go off last: a run that waits for its turn has touched nothing yet, and Ctrl-C
// still ends it.
void start_up() {
    prepare_platform();
    choose_interpreter();
    check_working_folder();
    found_console_flags = read_console_flags();
    if constexpr (RUNS_NEED_A_TURN) {
        if (take_runs_turn() == RunsTurn::refused) {
            fail_run(FailureCode::permission_denied, std::source_location::current());
        }
    }
    hold_off_signals();
}

const ConsoleFlags& console_flags() {
    return found_console_flags;
}

} // namespace newgame
