// newgame: starts a new game in the current directory. It takes no arguments.
#include "newgame/run_new_game.hpp"
#include "platform/failure.hpp"
#include "platform/startup.hpp"

#include <new>

int main() {
    newgame::start_up();
    try {
        newgame::run_new_game();
    } catch (const std::bad_alloc&) {
        // No room left for a text value.
        newgame::fail_run(newgame::FailureCode::out_of_string_space,
                          std::source_location::current());
    }
}
