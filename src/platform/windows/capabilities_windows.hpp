// What Windows has, for the portable rules (platform/contract.hpp).
#pragma once

namespace newgame {

// The system resolves a whole name itself, checked links included.
constexpr bool NAMES_HAVE_FOLDERS = false;
// Another program's sharing claim refuses the opening itself.
constexpr bool CLAIMS_ARE_LOOKED_FOR = false;
// Two runs of one operator could write one game at once: each waits for its turn.
constexpr bool RUNS_NEED_A_TURN = true;
// The console is put into a mode without echo and lines for the key wait, and back.
constexpr bool KEYBOARD_IS_TAKEN_OVER = true;

} // namespace newgame
