// The processes of the tests: newgame run as an operator would run it, and every other
// program a test starts. newgame runs in a directory of its own, with real files, standard
// input from /dev/null and the clock frozen by libfaketime when asked, in a session of its
// own without a controlling terminal, so that a test never clears the screen of whoever runs
// the tests; the console itself is tested in tmux.
#pragma once

#include "game_files.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace newgame::testing {

struct RunOptions {
    std::filesystem::path directory{};
    // "YYYY-MM-DD HH:MM:SS": the clock stands still at that local time (TZ=UTC).
    std::optional<std::string> frozen_time = FROZEN_TIME;
    // Extra "NAME=value" entries. An inherited COMSPEC is always dropped first, so a test
    // names the interpreter itself or gets newgame's own.
    std::vector<std::string> environment{};
    std::vector<std::string> unset_environment{}; // names taken out of the environment
    std::vector<std::string> command_prefix{};    // e.g. setpriv ... to run as another user
    std::vector<std::string> arguments{};         // handed to the program
    // Another program, run directly instead of newgame_program() and its launcher.
    std::optional<std::filesystem::path> program{};
};

struct ProgramRun {
    int exit_status = -1; // -1 when the program did not exit normally
    int end_signal = 0;   // the signal that ended it, if one did
    std::string output;   // everything written to standard output
    std::string errors;   // everything written to standard error
};

// The program under test: NEWGAME_PROGRAM when set, else the newgame of this build, copied
// into the test process's own folder (process_folder.hpp) with its interpreter.
std::filesystem::path newgame_program();
// What runs newgame_program() (NEWGAME_LAUNCHER, for instance Wine for newgame.exe);
// empty when it runs by itself.
std::vector<std::string> program_launcher();
bool runs_under_launcher();
// A path given to the tests in the named environment entry, if any.
std::optional<std::filesystem::path> program_from_environment(const char* name);
std::filesystem::path faketime_library();
// The built command interpreter, copied beside the copied newgame.
std::filesystem::path newgame_command_program();
ProgramRun run_newgame(const RunOptions& options);

// A run started and not yet waited for.
struct StartedRun {
    int pid = -1;
    int output_fd = -1;
    int errors_fd = -1;
};
StartedRun start_newgame(const RunOptions& options);
// Reads what the run writes until it ends, and waits for it.
ProgramRun finish_run(StartedRun& started);
// The one place where a test starts a process: the child runs `in_child` (standard handles,
// directory, environment) and then becomes argv[0], looked up on PATH. Throws when the
// process cannot be made.
int spawn(const std::vector<std::string>& argv, const std::function<void()>& in_child);
// Waits for a process that spawn() started and gives its wait status; never waits for "any
// child". Removes what libfaketime left behind for it, and under a launcher what any ended
// process left.
int wait_for(int pid);
// How long a run may take before it counts as hung and is killed: a bound, not a measure,
// far above a run on a loaded machine, and below the time limit of every test.
inline const std::string HANG_SECONDS = "600";
// How long strace holds a call (inject=...:delay_enter=) while a test changes what the call
// will meet: a window the test must see the call and make its change in, far above what a
// loaded machine takes for that, so that the outcome never rests on the machine's speed.
inline const std::string HELD_CALL_MICROSECONDS = "20000000";
// A prefix that kills a run that hangs outright, as held-off signals would not end it.
inline const std::vector<std::string> BOUNDED = {"timeout", "-s", "KILL", HANG_SECONDS};
bool is_root();
bool has_strace();
// Why the runs as NOBODY (setpriv) cannot be made here, or empty when they can: they need
// root, and a user who can reach the built programs and the temporary directory, which a
// package built in a folder closed to other users does not give.
const std::string& why_not_as_nobody();
// The words that run a command with a /dev/shm of its own, in a mount namespace of its own,
// gone with it: libfaketime names its clock segments there after process ids, and a run
// whose process ids are not known here would leave them behind for a later process of the
// same id to meet. None for a normal user, whose runs get shared_clock_entry(), and none
// where mounts cannot be made private (a chroot whose / is no mount point), whose runs'
// segments are swept up after each run instead.
std::vector<std::string> private_shared_memory();
// libfaketime keeps its clock's state in a semaphore and a shared memory segment, which the
// first process that loads it makes in /dev/shm, named after its process id. newgame ends
// with _Exit, so nobody removes them, and a later process of any user that gets the same id
// meets them and makes other calls; a normal user cannot remove root's. A normal user's runs
// with a frozen clock are therefore handed one pair that this test process makes and removes
// (the FAKETIME_SHARED entry given here), which libfaketime only opens. None for root,
// whose prefixed runs get a /dev/shm of their own.
std::optional<std::string> shared_clock_entry();
// Runs any command (argv[0] looked up on PATH) and gives its exit status.
int run_command(const std::vector<std::string>& argv);
// Runs any command and gives what it wrote to standard output.
std::string command_output(const std::vector<std::string>& argv);

} // namespace newgame::testing
