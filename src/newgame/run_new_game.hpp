// The new-game run: one fixed sequence of steps, once.
#pragma once

namespace newgame {

// Item ranges of the two placement passes.
constexpr int FIRST_PAIRED_ITEM = 1;
constexpr int LAST_PAIRED_ITEM = 50;
constexpr int PAIRED_COPIES = 2;
constexpr int FIRST_QUADRUPLE_ITEM = 51;
constexpr int LAST_QUADRUPLE_ITEM = 56;
constexpr int QUADRUPLE_COPIES = 4;

// Runs every step and ends the program; a failing step ends it through the failure stop.
[[noreturn]] void run_new_game();

} // namespace newgame
