// Start-up of the run environment, before the first step of the run.
#pragma once

#include "platform/console.hpp"

#include <cstdint>

namespace newgame {

// How long a run waits for another run of the same operator to finish its files. A run takes
// milliseconds; one that holds its turn far longer is stopped or stuck, and this one stops
// with "Permission denied" rather than wait without end.
constexpr unsigned RUNS_TURN_WAIT_SECONDS = 10;

enum class RunsTurn : std::uint8_t {
    taken,        // this run's files are its own until release_runs_turn
    unserialised, // no place for the turn on this system: the run goes on alone
    refused,      // another run held the turn for the whole wait
};

// Start-up, in this order: the platform prepared, the interpreter chosen, the console flags
// found out, the runs' turn taken where runs need one (or the run stopped), then the signals
// that would end the run held off.
void start_up();
// System primitive: takes over what the platform needs for the run before anything else
// (standard handles that were closed are filled).
void prepare_platform();
// System primitive: waits for the turn among the operator's runs, so that two runs never
// write one game at once. Touches nothing of the game.
RunsTurn take_runs_turn();
// System primitive: from here on, what would end the program waits until the files are whole.
void hold_off_signals();
// System primitive: the run's files are closed and whole; the next run may go on, and what waits
// for the files to be whole may end the program now. Called before anything waits (the key
// wait), so that another run goes on while a failed run waits for a key.
void release_runs_turn();
// System primitive: gives back the rest of what start-up took over, as far as it got: the break
// setting and the handlers. The last step before the program ends, after the key wait.
void release_platform();
// System primitive: ends the program at once with the status. No exit handler or static destructor
// runs: the files are closed and start-up's settings given back before it.
[[noreturn]] void end_program(int status);
// The console flags found out at start-up.
const ConsoleFlags& console_flags();

} // namespace newgame
