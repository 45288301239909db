// newgame: starts a new game in the current directory. It takes no arguments; --help and
// --version answer without touching the game.
#include "newgame/command_line.hpp"
#include "newgame/run_new_game.hpp"
#include "platform/startup.hpp"

// A lack of memory stops the run through the failure stop, from the handler that start-up
// gives operator new, so nothing is thrown out of the run.
int main(int argc, char** argv) {
    if (const std::optional<int> status = newgame::answer_command_line(argc, argv)) {
        return *status;
    }
    newgame::start_up();
    newgame::run_new_game();
}
