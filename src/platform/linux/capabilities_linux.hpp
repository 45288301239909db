// What Linux has, for the portable rules (platform/contract.hpp).
#pragma once

namespace newgame {

// A name leads through folders and symbolic links, which the walk takes one at a time.
constexpr bool NAMES_HAVE_FOLDERS = true;
// Another program's lock or lease does not refuse an opening: it is looked for first.
constexpr bool CLAIMS_ARE_LOOKED_FOR = true;
// Two runs of one operator could write one game at once: each waits for its turn.
constexpr bool RUNS_NEED_A_TURN = true;
// The terminal is put into a mode without echo and lines for the key wait, and back.
constexpr bool KEYBOARD_IS_TAKEN_OVER = true;

} // namespace newgame
