// NEWGAME.COM: starts a new game in the current directory. DOS hands a program its command
// tail, but newgame takes no arguments and answers no questions on DOS: the tail is ignored,
// so a batch file that passes something by mistake still gets its new game.
#include "newgame/run_new_game.hpp"
#include "platform/startup.hpp"

// Called by the start-up stub once the stack and the data are set up. Neither call returns:
// the run ends through the failure stop or the normal end, each with its errorlevel.
extern "C" int dos_main() {
    newgame::start_up();
    newgame::run_new_game();
}
