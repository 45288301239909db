// newgame: starts a new game in the current directory. It takes no arguments; --help and
// --version answer without touching the game.
#include "newgame/command_line.hpp"
#include "newgame/run_new_game.hpp"
#include "platform/failure.hpp"
#include "platform/startup.hpp"

#include <new>

int main(int argc, char** argv) {
    if (const std::optional<int> status = newgame::answer_command_line(argc, argv)) {
        return *status;
    }
    newgame::start_up();
    try {
        newgame::run_new_game();
    } catch (const std::bad_alloc&) {
        // No room left for a text value.
        newgame::fail_run(newgame::FailureCode::out_of_string_space,
                          std::source_location::current());
    }
}
