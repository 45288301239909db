#include "platform/startup.hpp"

#include "platform/failure.hpp"
#include "platform/shell.hpp"

#include <new>

namespace newgame {

namespace {

ConsoleFlags found_console_flags;

// No room left for a text value. The run stops here rather than by an exception: with memory
// that tight even the exception may not be made, and the report needs none.
void stop_for_lack_of_string_space() {
    fail_run(FailureCode::out_of_string_space, std::source_location::current());
}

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
    std::set_new_handler(stop_for_lack_of_string_space);
}

const ConsoleFlags& console_flags() {
    return found_console_flags;
}

} // namespace newgame
