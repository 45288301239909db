// What DOS's start-up takes over for the run, lent to the interpreter and taken back.
#pragma once

#include <cstdint>

namespace newgame {

// The start-up failures, each with its short report and no location.
enum class StartupFailure : std::uint8_t {
    old_dos,          // "Requires DOS 2.10 or later"
    memory_arena,     // "DOS memory-arena error": the bookkeeping damaged, or no memory
    far_heap_corrupt, // "Far heap corrupt": any other refusal of a memory call
};

// Writes CR LF, the message and CR LF, gives back what start-up took over so far and ends
// the program.
[[noreturn]] void fail_startup(StartupFailure failure);

// Before the interpreter: the claimed memory, the device-failure handler and the user's break
// setting go back to DOS.
void lend_system_to_interpreter();
// After it: the handler taken back, the user's break setting saved anew and switched off,
// and the memory claimed again. False when DOS refused the memory for lack of it; the other
// refusals end the run here.
bool take_system_back();

// How a refused memory call ends start-up. DOS's error 7 is its bookkeeping damaged; lack of
// memory (8) can only be the second request's, as the first one asks for more than exists.
constexpr std::uint16_t DOS_ARENA_DAMAGED = 7;
constexpr std::uint16_t DOS_NO_MEMORY = 8;
constexpr StartupFailure memory_refusal(std::uint16_t error) {
    return error == DOS_ARENA_DAMAGED || error == DOS_NO_MEMORY ? StartupFailure::memory_arena
                                                                : StartupFailure::far_heap_corrupt;
}

} // namespace newgame
