// The built program in a game directory that players fill with whatever they like, with
// handles closed, signals arriving, limits set and several runs at once. Every run is bounded
// in time; each checks the report, the exit status and every file's bytes.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "game_model.hpp"
#include "mounts.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

using C = FailureCode;

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void make_socket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    close(fd);
}

// What a player may leave under a game file's name in a directory the player may write, and
// what the run meets it as: in a directory the players own, and in the operator's own
// directory that anyone may write to but only an entry's owner may move things out of
// (sticky). A link of the operator's is followed in neither: in both the players could have
// moved it there.
struct Planted {
    const char* what;
    void (*plant)(const fs::path& at, const fs::path& victim);
    FailureCode in_players_directory;
    FailureCode in_sticky_directory;
    bool refused_ahead; // a link refused on the way: the run stops before it writes any file
};

const Planted PLANTED[] = {
    {"another user's link to the operator's file",
     [](const fs::path& at, const fs::path& victim) {
         fs::create_symlink(victim, at);
         ASSERT_EQ(lchown(at.c_str(), NOBODY, NOBODY), 0);
     },
     C::permission_denied, C::permission_denied, true},
    {"a FIFO",
     [](const fs::path& at, const fs::path&) {
         ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
         ASSERT_EQ(lchown(at.c_str(), NOBODY, NOBODY), 0);
     },
     C::path_file_access_error, C::path_file_access_error, false},
    {"a socket",
     [](const fs::path& at, const fs::path&) {
         make_socket(at);
         ASSERT_EQ(lchown(at.c_str(), NOBODY, NOBODY), 0);
     },
     C::path_file_access_error, C::path_file_access_error, false},
    // A player could have moved the operator's link into the sticky directory too.
    {"the operator's link to /dev/null",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/null", at); },
     C::permission_denied, C::permission_denied, true},
    {"the operator's link to /dev/zero",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
     C::permission_denied, C::permission_denied, true},
};

TEST(HostileDirectory, WhatAPlayerPlantsUnderAGameFileNameIsNeverWritten) {
    if (!is_root()) {
        GTEST_SKIP() << "needs root to plant another user's link";
    }
    for (const bool players_own_it : {true, false}) {
        for (const Planted& planted : PLANTED) {
            for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
                const std::string name = RUN_FILES[failing];
                const std::string what =
                    std::string(planted.what) + " as " + name +
                    (players_own_it ? " in the players' directory" : " in a sticky directory");
                ScratchDirectory scratch;
                const fs::path game = scratch / "game";
                fs::create_directory(game);
                const fs::path victim = scratch / "victim";
                write_file(victim, "the operator's own file\n");
                write_same_size_old_game(game);
                fs::remove(game / name);
                // The players own the old game's files.
                for (const auto& entry : fs::directory_iterator(game)) {
                    ASSERT_EQ(lchown(entry.path().c_str(), NOBODY, NOBODY), 0);
                }
                if (players_own_it) {
                    ASSERT_EQ(chown(game.c_str(), NOBODY, NOBODY), 0);
                } else {
                    fs::permissions(game, fs::perms::all | fs::perms::sticky_bit);
                }
                planted.plant(game / name, victim);
                const fs::file_type kind = fs::symlink_status(game / name).type();

                const ProgramRun run = run_newgame({.directory = game, .command_prefix = BOUNDED});
                SCOPED_TRACE(what);
                expect_failure(run,
                               players_own_it ? planted.in_players_directory
                                              : planted.in_sticky_directory,
                               planted.refused_ahead ? LOOKED_AT_IN : OPENED_IN.at(failing));
                if (planted.refused_ahead) {
                    expect_stopped_ahead(game, failing, same_size_old_and_new());
                } else {
                    expect_stopped_at(game, failing, same_size_old_and_new());
                }
                EXPECT_EQ(fs::symlink_status(game / name).type(), kind) << what;
                EXPECT_EQ(read_file(victim), "the operator's own file\n") << what;
            }
        }
    }
}

TEST(HostileDirectory, TwoNamesOfOneFileStopTheRunBeforeAnythingIsWritten) {
    expect_aliases_stop_the_run(
        ALIASES, {}, [](const ProgramRun& run, FailureCode code, const char* source_file) {
            expect_failure(run, code, source_file);
        });
}

// The number of pread64 calls of a good run before its first record read: those belong to
// the dynamic loader.
int loader_reads() {
    ScratchDirectory dir;
    const fs::path trace = dir / "trace";
    const ProgramRun run = run_newgame(
        {.directory = dir.path(),
         .frozen_time = std::nullopt,
         .arguments = {"-o", trace.string(), "-e", "trace=pread64", newgame_program().string()},
         .program = "strace"});
    EXPECT_EQ(run.exit_status, 0);
    std::ifstream lines(trace);
    int reads = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("pread64(", 0) != 0) {
            continue;
        }
        if (line.find(", 33, ") != std::string::npos) {
            return reads;
        }
        ++reads;
    }
    ADD_FAILURE() << "no record was read";
    return reads;
}

TEST(Placement, LocationFileThatReadsBackNothingStopsTheRun) {
    if (!has_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    ScratchDirectory dir;
    write_same_size_old_game(dir.path());
    const std::string from = std::to_string(loader_reads() + 1);
    // Every record read of the run comes back empty, as from a file that lost its bytes.
    const ProgramRun run = run_newgame(
        {.directory = dir.path(),
         .frozen_time = std::nullopt,
         .arguments = {"-s", "KILL", HANG_SECONDS, "strace", "-o", "/dev/null", "-e",
                       "trace=pread64", "-e", "inject=pread64:retval=0:when=" + from + "+",
                       newgame_program().string()},
         .program = "timeout"});
    expect_failure(run, C::path_file_access_error, "place_items.cpp");
    EXPECT_EQ(read_file(dir / "ASCI-MAP"), same_size_old_game().at("ASCI-MAP"));
}

// The world as the furnishing pass leaves it when no record can be read back: a location
// file that the user of the run may write but not read.
TEST(StandardHandles, ClosedAtStartNeverCarryTheReportIntoAGameFile) {
    if (!why_not_as_nobody().empty()) {
        GTEST_SKIP() << why_not_as_nobody();
    }
    const auto run_with = [](const std::string& closing, GameFiles& left) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        for (const char* name : RUN_FILES) {
            EXPECT_EQ(chown((dir / name).c_str(), NOBODY, NOBODY), 0);
        }
        EXPECT_EQ(chmod((dir / "LOCATION.DAT").c_str(), 0200), 0);
        const ProgramRun run = run_newgame(
            {.directory = dir.path(),
             .command_prefix = joined(AS_NOBODY, {"sh", "-c", closing + " exec \"$@\"", "sh"})});
        left = game_files(dir.path());
        return run;
    };
    GameFiles expected;
    const ProgramRun open_run = run_with("", expected);
    ASSERT_EQ(open_run.exit_status, static_cast<int>(C::path_file_access_error));
    expect_failure(open_run, C::path_file_access_error, "place_items.cpp");
    for (const char* closing : {"exec <&-;", "exec >&-;", "exec 2>&-;", "exec <&- >&- 2>&-;"}) {
        GameFiles left;
        const ProgramRun run = run_with(closing, left);
        EXPECT_EQ(run.exit_status, static_cast<int>(C::path_file_access_error)) << closing;
        EXPECT_EQ(left, expected) << closing;
        EXPECT_EQ(left.at("LOCATION.DAT").find("TORVALE"), std::string::npos) << closing;
    }
}

// The same closed handles met by the program itself: the clock is frozen by the tests' own
// preload, which opens nothing, so that no preload takes a closed descriptor before the
// program looks. A trace of the exec shows from outside that the program found each of them
// closed; the files are the model's (the bulletin and the index new, the world furnished and
// never read back, the map old), whoever runs the tests: root runs the program as another
// user, a normal user as itself on its own write-only world.
TEST(StandardHandles, ClosedForTheProgramItselfNeverCarryTheReportIntoAGameFile) {
    if (is_root() && !why_not_as_nobody().empty()) {
        GTEST_SKIP() << why_not_as_nobody();
    }
    if (!has_strace() || run_command({"strace", "-o", "/dev/null", "true"}) != 0) {
        GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace refused)";
    }
    std::tm noon{};
    ASSERT_NE(strptime(FROZEN_TIME, "%Y-%m-%d %H:%M:%S", &noon), nullptr);
    const std::vector<std::string> clock = {
        std::string("LD_PRELOAD=") + FROZEN_CLOCK_PRELOAD_PATH,
        "NEWGAME_TEST_CLOCK=" + std::to_string(timegm(&noon)) + ".000000000", "TZ=UTC"};
    GameFiles expected = model_files();
    expected["LOCATION.DAT"] = model_run().furnished_world;
    expected["ASCI-MAP"] = same_size_old_game().at("ASCI-MAP");

    const std::pair<const char*, std::vector<int>> closings[] = {
        {"exec <&-;", {0}},
        {"exec >&-;", {1}},
        {"exec 2>&-;", {2}},
        {"exec <&- >&- 2>&-;", {0, 1, 2}},
    };
    for (const auto& [closing, closed] : closings) {
        SCOPED_TRACE(closing);
        ScratchDirectory dir;
        ScratchDirectory traces;
        write_same_size_old_game(dir.path());
        if (is_root()) {
            for (const char* name : RUN_FILES) {
                ASSERT_EQ(chown((dir / name).c_str(), NOBODY, NOBODY), 0);
            }
        }
        ASSERT_EQ(chmod((dir / "LOCATION.DAT").c_str(), 0200), 0);
        const fs::path trace = traces / "exec";
        std::vector<std::string> prefix = {"strace",       "-f", "-o",
                                           trace.string(), "-e", "trace=execve,fcntl"};
        if (is_root()) {
            prefix = joined(prefix, AS_NOBODY);
        }
        prefix = joined(prefix, {"sh", "-c", std::string(closing) + " exec \"$@\"", "sh"});
        const ProgramRun run = run_newgame({.directory = dir.path(),
                                            .frozen_time = std::nullopt,
                                            .environment = clock,
                                            .command_prefix = prefix});
        EXPECT_EQ(run.exit_status, static_cast<int>(C::path_file_access_error)) << run.output;
        ASSERT_EQ(chmod((dir / "LOCATION.DAT").c_str(), 0600), 0); // for a normal user to read
        const GameFiles left = game_files(dir.path());
        EXPECT_EQ(left, expected);
        EXPECT_EQ(left.at("LOCATION.DAT").find("TORVALE"), std::string::npos);

        // The program's first look at each standard handle, after its exec.
        std::ifstream lines(trace);
        std::string pid;
        std::vector<int> found_closed;
        std::set<int> looked_at;
        const std::string exec_of = "execve(\"" + newgame_program().string() + "\"";
        for (std::string line; std::getline(lines, line);) {
            const std::string line_pid = line.substr(0, line.find(' '));
            if (pid.empty()) {
                if (line.find(exec_of) != std::string::npos && line.ends_with("= 0")) {
                    pid = line_pid;
                }
                continue;
            }
            for (int handle = 0; handle <= 2; ++handle) {
                const std::string look = "fcntl(" + std::to_string(handle) + ", F_GETFD)";
                if (line_pid == pid && line.find(look) != std::string::npos &&
                    looked_at.insert(handle).second && line.find("EBADF") != std::string::npos) {
                    found_closed.push_back(handle);
                }
            }
        }
        ASSERT_FALSE(pid.empty()) << "no exec of newgame in the trace";
        EXPECT_EQ(looked_at.size(), 3U);
        EXPECT_EQ(found_closed, closed);
    }
}

// A COMSPEC interpreter of the test's own: a shell script that deletes nothing, in a folder
// of the operator's below the directory.
std::string interpreter_script(const fs::path& dir, const std::string& body) {
    const fs::path path = make_closed_folder(dir / "tools") / "interpreter.sh";
    make_executable(path, "#!/bin/sh\n" + body);
    return "COMSPEC=" + path.string();
}

// The blocked and the ignored signals among 1 to 31 from the SigBlk and SigIgn lines. The C
// library's own signals above them are ignored in every program it starts.
std::pair<unsigned long, unsigned long> standard_signals(const std::string& lines) {
    std::istringstream text(lines);
    std::string label;
    std::string blocked;
    std::string ignored;
    text >> label >> blocked >> label >> ignored;
    constexpr unsigned long STANDARD = 0x7FFFFFFFUL;
    return {std::stoul(blocked.empty() ? "0" : blocked, nullptr, 16) & STANDARD,
            std::stoul(ignored.empty() ? "0" : ignored, nullptr, 16) & STANDARD};
}

TEST(Signals, InterruptWhileTheInterpreterRunsEndsOnlyTheInterpreter) {
    ScratchDirectory tools(Openness::operators_own);
    // Read with the shell's own built-ins: a command it started (grep, say) could look while
    // the shell still holds its signals blocked around starting it.
    const std::string show = "while read -r line; do case $line in Sig[BI][lg][kn]:*) "
                             "echo \"$line\";; esac; done < /proc/$$/status\n";
    make_executable(tools / "show.sh", "#!/bin/sh\n" + show);
    ScratchDirectory direct;
    const ProgramRun operators = run_newgame(
        {.directory = direct.path(), .frozen_time = std::nullopt, .program = tools / "show.sh"});

    ScratchDirectory dir;
    write_same_size_old_game(dir.path());
    const std::string comspec = interpreter_script(
        tools.path(), show + "kill -INT $PPID; kill -QUIT $PPID\nkill -INT $$\necho survived\n");
    const ProgramRun run =
        run_newgame({.directory = dir.path(), .environment = {comspec}, .command_prefix = BOUNDED});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // The interpreter had the operator's signal settings, and the interrupt ended it.
    EXPECT_EQ(standard_signals(run.output), standard_signals(operators.output)) << run.output;
    EXPECT_EQ(run.output.find("survived"), std::string::npos);
    EXPECT_EQ(game_files(dir.path()), good_files());
}

TEST(Signals, EndingSignalSentDuringTheInterpreterActsOnceTheFilesAreWhole) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        const std::string comspec =
            interpreter_script(dir.path(), "kill -" + std::to_string(signal_number) + " $PPID\n");
        const ProgramRun run = run_newgame(
            {.directory = dir.path(), .environment = {comspec}, .command_prefix = BOUNDED});
        EXPECT_EQ(run.end_signal, signal_number) << run.exit_status;
        EXPECT_EQ(game_files(dir.path()), good_files()) << "signal " << signal_number;
    }
}

TEST(Signals, TerminationAtAnyMomentOfTheFileWorkLeavesEachFileOldOrNew) {
    // The interpreter leaves behind a process that ends newgame a little later, somewhere in
    // its file work.
    for (int step = 0; step < 24; ++step) {
        const std::string delay = "0.00" + std::to_string(step / 4) + std::to_string(step % 4 * 25);
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        const std::string comspec = interpreter_script(
            dir.path(), "(sleep " + delay + "; kill -TERM $PPID) >/dev/null 2>&1 &\n");
        const ProgramRun run = run_newgame(
            {.directory = dir.path(), .environment = {comspec}, .command_prefix = BOUNDED});
        const GameFiles left = game_files(dir.path());
        for (const char* name : RUN_FILES) {
            const std::string& bytes = left.at(name);
            EXPECT_TRUE(bytes == same_size_old_game().at(name) || bytes == good_files().at(name))
                << name << " after SIGTERM at " << delay << " s: " << bytes.size() << " bytes";
        }
    }
}

// Whether one of several runs started at once made its game. On a machine so loaded that
// the others held the turn past its 10 s wait, a run is refused its turn instead, before it
// has started anything: the tests rest on the runs never mixing, not on how long one takes.
bool made_its_game(const ProgramRun& run) {
    if (run.exit_status == 0) {
        return true;
    }
    EXPECT_EQ(run.exit_status, static_cast<int>(FailureCode::permission_denied)) << run.output;
    EXPECT_EQ(run.output.rfind("\r\nPermission denied in module ", 0), 0U) << run.output;
    return false;
}

TEST(ConcurrentRuns, RunsStartedAtOnceLeaveOneWholeGame) {
    constexpr int RUNS = 8;
    const std::vector<std::string> times = distinct_frozen_times(RUNS);
    std::vector<GameFiles> games;
    for (const std::string& time : times) {
        games.push_back(good_files(time));
    }
    for (int round = 0; round < 3; ++round) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        std::vector<StartedRun> started;
        for (const std::string& time : times) {
            started.push_back(start_newgame(
                {.directory = dir.path(), .frozen_time = time, .command_prefix = BOUNDED}));
        }
        int made = 0;
        for (StartedRun& one : started) {
            made += made_its_game(finish_run(one)) ? 1 : 0;
        }
        EXPECT_GE(made, 1);
        SCOPED_TRACE("round " + std::to_string(round));
        expect_one_whole_game(dir.path(), games);
    }
}

// A process that holds a lock on `target` (opened for reading) until the object goes; it is
// one process, so that killing it gives the lock up.
class LockHolder {
  public:
    LockHolder(const fs::path& target, const std::vector<std::string>& as_user = {}) {
        std::vector<std::string> words = as_user;
        words.insert(words.end(), {"sh", "-c", "exec 9<\"$0\" && flock -x 9 && exec sleep 1000",
                                   target.string()});
        pid_ = spawn(words, [] {});
        const std::vector<std::string> try_it = {"flock", "-n", target.string(), "true"};
        for (int tries = 0; tries < 6000 && !held_; ++tries) {
            held_ = run_command(try_it) != 0;
            if (!held_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    ~LockHolder() {
        kill(pid_, SIGKILL);
        wait_for(pid_);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return held_; }

  private:
    int pid_ = -1;
    bool held_ = false;
};

const fs::path ROOTS_RUNS_LOCK = "/run/newgame.lock";

TEST(RunsTurn, TakenInAPlaceOfRootsForTheWholeRunAndFreedAtItsEnd) {
    if (run_command({"flock", "-V"}) != 0) {
        GTEST_SKIP() << "flock(1) is not installed";
    }
    const PrivateRunFolder run_folder;
    if (!run_folder.mounted()) {
        GTEST_SKIP() << run_folder.why_not();
    }
    ScratchDirectory tools;
    ScratchDirectory dir;
    const std::string comspec = interpreter_script(
        tools.path(), "flock -n /run/newgame.lock true && echo free || echo taken\n"
                      "flock -n . true && echo 'directory free'\n");
    const ProgramRun run = run_newgame({.directory = dir.path(), .environment = {comspec}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "taken\ndirectory free\n");
    EXPECT_EQ(run_command({"flock", "-n", ROOTS_RUNS_LOCK.string(), "true"}), 0);
    struct stat status {};
    ASSERT_EQ(lstat(ROOTS_RUNS_LOCK.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600U);
    EXPECT_EQ(status.st_uid, 0U);
    EXPECT_EQ(directory_listing(dir.path()), LISTED_RUN_FILES);
}

TEST(RunsTurn, PlayerHoldsNoRunUp) {
    if (!why_not_as_nobody().empty()) {
        GTEST_SKIP() << why_not_as_nobody();
    }
    if (run_command({"flock", "-V"}) != 0) {
        GTEST_SKIP() << "needs flock(1) to hold locks as a player";
    }
    const PrivateRunFolder run_folder;
    if (!run_folder.mounted()) {
        GTEST_SKIP() << run_folder.why_not();
    }
    ScratchDirectory dir;
    write_same_size_old_game(dir.path());
    ASSERT_EQ(run_newgame({.directory = dir.path()}).exit_status, 0); // the lock file is made
    // The player can lock the game directory, which any reader can, but cannot even open
    // the runs' own lock.
    const LockHolder player(dir.path(), AS_NOBODY);
    ASSERT_TRUE(player.held());
    EXPECT_NE(run_command(joined(AS_NOBODY, {"flock", "-n", ROOTS_RUNS_LOCK.string(), "true"})), 0);
    write_same_size_old_game(dir.path());
    const ProgramRun run = run_newgame({.directory = dir.path(), .command_prefix = BOUNDED});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(game_files(dir.path()), good_files());
}

// Root's runs take their turn in /run, a normal user's in its own runtime folder (the test
// process's own, see mounts.cpp): a run of the operator's holds it either way.
TEST(RunsTurn, RunHeldUpForTheWholeWaitStopsWithPermissionDeniedHavingTouchedNothing) {
    if (run_command({"flock", "-V"}) != 0) {
        GTEST_SKIP() << "flock(1) is not installed";
    }
    const OperatorsTurnPlace turn_place;
    if (!turn_place.ready()) {
        GTEST_SKIP() << turn_place.why_not();
    }
    const fs::path runs_lock = turn_place.lock();
    ScratchDirectory dir;
    write_old_game(dir.path()); // its good run made before the turn is held
    write_file(dir / "WISP1.DAT", "old wisp");
    const Snapshot before = snapshot(dir.path());
    // A run of the operator's that never ends holds the turn.
    write_file(runs_lock, "");
    ASSERT_EQ(chmod(runs_lock.c_str(), 0644), 0);
    const LockHolder stuck_run(runs_lock);
    ASSERT_TRUE(stuck_run.held());
    const ProgramRun run = run_newgame({.directory = dir.path(), .command_prefix = BOUNDED});
    // No interpreter was started: it would have deleted WISP1.DAT, or said so.
    expect_failure(run, C::permission_denied, "startup.cpp", "");
    EXPECT_EQ(snapshot(dir.path()), before);
    // The lock file was made readable by all; the run closed it to everybody else.
    struct stat status {};
    ASSERT_EQ(stat(runs_lock.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600U);
}

// An operator who is not root: the runs' lock is in the runtime directory the environment
// names, or else in the home directory, when the place and every folder on the way to it are
// safe from the players; never through a link, never in the game directory. Root plays the
// operator as another user; a normal user is the operator itself, with folders of its own for
// root's (the one it cannot write, 0555) and its own group for the players'.
TEST(RunsTurn, OperatorsOwnPlaceIsUsedOnlyWhenNoPlayerCanReachIt) {
    if (const std::string& why = why_not_as_nobody(); is_root() && !why.empty()) {
        GTEST_SKIP() << why;
    }
    const uid_t operator_id = is_root() ? NOBODY : geteuid();
    const uid_t roots_id = is_root() ? 0 : geteuid();
    struct PlaceCase {
        const char* what;
        // XDG_RUNTIME_DIR, in the scratch folder; one that begins with "./" is handed on as
        // it stands.
        std::optional<std::string> runtime;
        std::string home;
        std::optional<std::string> lock; // where the lock file is, relative likewise
    };
    const PlaceCase cases[] = {
        {"a runtime directory of the operator's", "own", "home", "own/newgame.lock"},
        {"none: the home directory", std::nullopt, "home", "home/.newgame.lock"},
        {"a runtime directory that others may write", "open", "home", "home/.newgame.lock"},
        {"a runtime directory sticky and open to all", "sticky", "home", "home/.newgame.lock"},
        {"a runtime directory in a folder that others may write", "shared/inner", "home",
         "home/.newgame.lock"},
        {"a runtime directory that its group may write (2770)", "group", "home",
         "home/.newgame.lock"},
        {"a runtime directory in a folder that its group may write (2775)", "grouped/inner", "home",
         "home/.newgame.lock"},
        {"a runtime directory by a link", "link", "home", "home/.newgame.lock"},
        {"a relative runtime directory, which names one in the game directory", "./runtime", "home",
         "home/.newgame.lock"},
        {"neither place one the operator can write", std::nullopt, "roots", std::nullopt},
    };
    const std::vector<std::string> every_lock = {
        "own/newgame.lock",          "open/newgame.lock",  "sticky/newgame.lock",
        "shared/inner/newgame.lock", "home/.newgame.lock", "roots/.newgame.lock",
        "game/runtime/newgame.lock", "group/newgame.lock", "grouped/inner/newgame.lock"};
    for (const PlaceCase& place : cases) {
        SCOPED_TRACE(place.what);
        ScratchDirectory scratch;
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        const auto folder = [&](const std::string& name, uid_t owner, mode_t mode) {
            fs::create_directory(scratch / name);
            if (is_root()) {
                ASSERT_EQ(chown((scratch / name).c_str(), owner, owner), 0);
            }
            ASSERT_EQ(chmod((scratch / name).c_str(), mode), 0);
        };
        folder("game", operator_id, 0755);
        folder("game/runtime", operator_id, 0700);
        folder("own", operator_id, 0700);
        folder("open", operator_id, 0777);
        folder("sticky", operator_id, 01777);
        folder("shared", roots_id, 0777);
        folder("shared/inner", operator_id, 0700);
        folder("group", operator_id, 02770);
        folder("grouped", roots_id, 02775);
        folder("grouped/inner", operator_id, 0700);
        folder("home", operator_id, 0700);
        fs::create_symlink(scratch / "own", scratch / "link");
        if (is_root()) {
            ASSERT_EQ(lchown((scratch / "link").c_str(), NOBODY, NOBODY), 0);
        }

        RunOptions options{.directory = scratch / "game",
                           .environment = {"HOME=" + (scratch / place.home).string()},
                           .unset_environment = {"XDG_RUNTIME_DIR"},
                           .command_prefix = is_root() ? joined(BOUNDED, AS_NOBODY) : BOUNDED};
        if (place.runtime) {
            options.environment.push_back("XDG_RUNTIME_DIR=" +
                                          (place.runtime->starts_with("./")
                                               ? *place.runtime
                                               : (scratch / *place.runtime).string()));
        }
        // Made last: a folder the operator cannot write, root's or (for a normal user) its own.
        folder("roots", roots_id, is_root() ? 0755 : 0555);
        const ProgramRun run = run_newgame(options);
        EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
        for (const std::string& lock : every_lock) {
            struct stat status {};
            const bool there = lstat((scratch / lock).c_str(), &status) == 0;
            EXPECT_EQ(there, place.lock == lock) << lock;
            if (there) {
                EXPECT_TRUE(S_ISREG(status.st_mode)) << lock;
                EXPECT_EQ(status.st_mode & 07777, 0600U) << lock;
                EXPECT_EQ(status.st_uid, operator_id) << lock;
            }
        }
        EXPECT_EQ(directory_listing(scratch / "game"),
                  (std::vector<std::string>{"ASCI-MAP", "BULLETIN.WAL", "LOCATION.DAT",
                                            "PLAYER.IDX", "runtime"}));
    }
}

// A lock the system cannot give (no locks on the file system of /run, say) leaves the run
// alone: it makes its whole game without a turn.
TEST(RunsTurn, LockTheSystemCannotGiveLetsTheRunGoOnAlone) {
    if (!has_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    ScratchDirectory dir;
    write_same_size_old_game(dir.path());
    const ProgramRun run =
        run_newgame({.directory = dir.path(),
                     .arguments = {"-f", "-o", "/dev/null", "-e", "trace=flock", "-e",
                                   "inject=flock:error=ENOLCK", newgame_program().string()},
                     .program = "strace"});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(game_files(dir.path()), good_files());
}

// One world reached from two game directories through the operator's link: the runs in
// both take turns all the same.
TEST(RunsTurn, RunsInTwoDirectoriesThatShareOneWorldTakeTurns) {
    constexpr int RUNS = 8;
    const std::vector<std::string> times = distinct_frozen_times(RUNS);
    std::vector<std::string> worlds;
    for (const std::string& time : times) {
        worlds.push_back(good_files(time).at("LOCATION.DAT"));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDirectory scratch;
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        const fs::path first = scratch / "first";
        const fs::path second = scratch / "second";
        make_closed_folder(first);
        make_closed_folder(second);
        write_same_size_old_game(first);
        fs::create_symlink(first / "LOCATION.DAT", second / "LOCATION.DAT");
        std::vector<StartedRun> started;
        for (int i = 0; i < RUNS; ++i) {
            started.push_back(start_newgame({.directory = i % 2 == 0 ? first : second,
                                             .frozen_time = times[static_cast<std::size_t>(i)],
                                             .command_prefix = BOUNDED}));
        }
        int made = 0;
        for (StartedRun& one : started) {
            made += made_its_game(finish_run(one)) ? 1 : 0;
        }
        EXPECT_GE(made, 1);
        const std::string world = read_file(first / "LOCATION.DAT");
        EXPECT_NE(std::find(worlds.begin(), worlds.end(), world), worlds.end())
            << "the world is none of the runs' own";
    }
}

// A furnished room: container, lock and trap codes, every slot empty.
bool furnished_room(const std::string& record) {
    const std::string empty_slots(30, '0');
    return record.size() == RECORD && record[0] >= '0' && record[0] <= '8' &&
           std::string("0OYRGB").find(record[1]) != std::string::npos &&
           (record[2] == '0' || record[2] == '1') && record.substr(3) == empty_slots;
}

// The clock runs here: libfaketime itself writes a file before newgame starts, and the limit
// would end it there.
TEST(Limits, FileSizeLimitIsDiskFull) {
    {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        fs::remove(dir / "BULLETIN.WAL");
        const ProgramRun run =
            run_newgame({.directory = dir.path(),
                         .frozen_time = std::nullopt,
                         .command_prefix = {"sh", "-c", "ulimit -f 0; exec \"$@\"", "sh"}});
        expect_failure(run, C::disk_full, "bulletin_wall.cpp");
        SCOPED_TRACE("ulimit -f 0");
        expect_stopped_at(dir.path(), 0, same_size_old_and_new());
        EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), "");
    }
    {
        // 512 bytes: the bulletin wall and the player index fit, the world does not.
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        fs::remove(dir / "LOCATION.DAT");
        const ProgramRun run =
            run_newgame({.directory = dir.path(),
                         .frozen_time = std::nullopt,
                         .command_prefix = {"sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"}});
        expect_failure(run, C::disk_full, "furnish_rooms.cpp");
        EXPECT_EQ(read_file(dir / "BULLETIN.WAL").rfind("New Game Started On ", 0), 0U);
        EXPECT_EQ(read_file(dir / "PLAYER.IDX"), good_files().at("PLAYER.IDX"));
        EXPECT_EQ(read_file(dir / "ASCI-MAP"), same_size_old_game().at("ASCI-MAP"));
        const std::string world = read_file(dir / "LOCATION.DAT");
        ASSERT_EQ(world.size(), 512U);
        for (std::size_t room = 0; room < 512 / RECORD; ++room) {
            EXPECT_TRUE(furnished_room(world.substr(room * RECORD, RECORD))) << "room " << room + 1;
        }
    }
}

// newgame under an address-space limit of this many KiB.
ProgramRun run_with_address_space(const fs::path& dir, int kib) {
    return run_newgame(
        {.directory = dir,
         .frozen_time = std::nullopt,
         .command_prefix = {"sh", "-c", "ulimit -v " + std::to_string(kib) + "; exec \"$@\"",
                            "sh"}});
}

// The run takes no memory of its own: a limit is met by the loader, before newgame's own code
// runs, or not at all; a memory failure of the interpreter's start still ends in a report.
TEST(Limits, AddressSpaceLimitEndsInAWholeGameOrTheLoadersRefusalNeverInAnAbort) {
    constexpr int GENEROUS = 1 << 20; // KiB: far more than a run needs
    {
        ScratchDirectory dir;
        if (run_with_address_space(dir.path(), GENEROUS).exit_status != 0) {
            // A sanitizer's runtime reserves far more address space than any limit here.
            GTEST_SKIP() << "newgame does not run under ulimit -v " << GENEROUS
                         << " (a sanitizer build?)";
        }
    }
    // The smallest limit under which a whole run succeeds, in steps of 256 KiB.
    int enough = 1024;
    for (;; enough += 256) {
        ASSERT_LT(enough, GENEROUS) << "no limit lets the run succeed";
        ScratchDirectory dir;
        if (run_with_address_space(dir.path(), enough).exit_status == 0) {
            break;
        }
    }
    // Below it, every limit is met either before newgame's own code runs (the loader gives
    // up) or by the failure stop.
    int refused_by_the_loader = 0;
    for (int kib = enough - 1024; kib < enough; kib += 8) {
        ScratchDirectory dir;
        const ProgramRun run = run_with_address_space(dir.path(), kib);
        const std::string at = "ulimit -v " + std::to_string(kib);
        EXPECT_EQ(run.errors.find("terminate called"), std::string::npos) << at << run.errors;
        EXPECT_EQ(run.end_signal, 0) << at << run.errors;
        if (run.exit_status == 0) {
            EXPECT_EQ(directory_listing(dir.path()), LISTED_RUN_FILES) << at;
        } else if (run.exit_status == 7 || run.exit_status == 14) {
            const std::string report =
                std::string("\r\n") +
                (run.exit_status == 7 ? "Out of memory" : "Out of string space") +
                " in module TORVALE  at address ";
            EXPECT_NE(run.output.find(report), std::string::npos) << at << run.output;
            EXPECT_TRUE(run.output.ends_with("\r\n")) << at << run.output;
        } else {
            ++refused_by_the_loader;
            EXPECT_EQ(run.exit_status, 127) << at << run.output << run.errors;
            EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{}) << at;
        }
    }
    // The limits tried reach below what the loader needs.
    EXPECT_GT(refused_by_the_loader, 0);
}

TEST(CommandInterpreter, DirectoryThatTookAListedNameIsNeverRemoved) {
    if (!has_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    ScratchDirectory dir;
    write_file(dir / "WISP1.DAT", "old wisp");
    // The interpreter is held for a moment at its first delete, while the name changes hands.
    StartedRun started = start_newgame(
        {.directory = dir.path(),
         .frozen_time = std::nullopt,
         .arguments = {"-o", "/dev/null", "-e", "trace=unlink,unlinkat,rmdir", "-e",
                       "inject=unlink,unlinkat:delay_enter=" + HELD_CALL_MICROSECONDS + ":when=1",
                       newgame_command_program().string(), "/C", "DEL WISP*.DAT"},
         .program = "strace"});
    // The delay begins once the interpreter stands at the call; the swap is then made. It is
    // looked for until the run ends, however long the machine takes to get there.
    const auto running = [&] {
        siginfo_t ended{};
        return waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) ==
                   0 &&
               ended.si_pid == 0;
    };
    bool swapped = false;
    while (!swapped && running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            std::ifstream syscall(entry.path() / "syscall");
            long number = -1;
            if (comm >> name && name == "newgame-command" && syscall >> number &&
                (number == 87 || number == 263)) {
                std::error_code error;
                if (fs::equivalent(fs::read_symlink(entry.path() / "cwd", error), dir.path(),
                                   error)) {
                    fs::remove(dir / "WISP1.DAT");
                    fs::create_directory(dir / "WISP1.DAT");
                    swapped = true;
                    break;
                }
            }
        }
    }
    const ProgramRun run = finish_run(started);
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(fs::is_directory(dir / "WISP1.DAT")) << run.output;
    EXPECT_EQ(run.output, "Access denied - WISP1.DAT\r\n");
}

TEST(CommandInterpreter, NamesWithCodePageLettersAreMatched) {
    ScratchDirectory dir;
    for (const char* name : {"WISP\xE9.DAT", "WISP\x80\xFF.DAT", "wisp\xC9\xC9.dat"}) {
        write_file(dir / name, "old wisp");
    }
    write_file(dir / "\xC9WISP.DAT", "kept");
    expect_good_run(run_newgame({.directory = dir.path()}), dir.path(), {"\xC9WISP.DAT"});
}

// A name the interpreter cannot delete is shown to the operator, and a player chose it: no
// byte that a terminal could act on reaches the screen.
// Root runs the interpreter as a player in root's directory; a normal user as itself in its
// own directory that nobody may write (0555).
TEST(CommandInterpreter, NamesItCannotDeleteReachTheTerminalOnlyAsPrintableText) {
    if (const std::string& why = why_not_as_nobody(); is_root() && !why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchDirectory dir;
    const std::pair<const char*, const char*> names[] = {
        {"WISP\xC2\x9B"
         "2J.DAT",
         "WISP??2J.DAT"},              // CSI 2J in UTF-8: clears the screen
        {"WISP\x9B.DAT", "WISP?.DAT"}, // CSI on its own
        {"WISP\x7F.DAT", "WISP?.DAT"},
        {"WISP\xFF.DAT", "WISP?.DAT"},
        {"WISP1.DAT", "WISP1.DAT"},
    };
    for (const auto& [name, shown] : names) {
        write_file(dir / name, "old wisp");
    }
    // A directory the user of the run cannot change: every delete is refused.
    ASSERT_EQ(chmod(dir.path().c_str(), is_root() ? 0755 : 0555), 0);
    const ProgramRun run =
        run_newgame({.directory = dir.path(),
                     .frozen_time = std::nullopt,
                     .command_prefix = is_root() ? AS_NOBODY : std::vector<std::string>{},
                     .arguments = {newgame_command_program().string(), "/C", "DEL WISP*.DAT"},
                     .program = "env"});
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    std::vector<std::string> expected;
    for (const auto& [name, shown] : names) {
        expected.push_back(std::string("Access denied - ") + shown + "\r");
    }
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(run.output.find_first_not_of("\r\n !#$%&'()-@^_`{}~?.ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "abcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos)
        << run.output;
    for (const auto& [name, shown] : names) {
        EXPECT_TRUE(fs::exists(dir / name)) << shown;
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0); // so that the scratch folder can go
}

// A file the run creates keeps the owner's read and write whatever the umask, so that the next
// run, of an operator who is not root too, can write it; the umask still decides the group's
// and the others' bits.
TEST(CreatedFiles, OwnerMayReadAndWriteThemWhateverTheUmask) {
    const std::vector<std::string> as_operator =
        why_not_as_nobody().empty() ? AS_NOBODY : std::vector<std::string>{};
    const std::pair<const char*, mode_t> cases[] = {
        {"0222", 0644}, {"0277", 0600}, {"0777", 0600}, {"0002", 0664}};
    for (const auto& [mask, mode] : cases) {
        ScratchDirectory dir;
        std::vector<std::string> prefix = as_operator;
        prefix.insert(prefix.end(),
                      {"sh", "-c", std::string("umask ") + mask + "; exec \"$@\"", "sh"});
        for (int run_number = 1; run_number <= 2; ++run_number) {
            const ProgramRun run = run_newgame({.directory = dir.path(), .command_prefix = prefix});
            EXPECT_EQ(run.exit_status, 0)
                << "umask " << mask << ", run " << run_number << ": " << run.output;
            EXPECT_EQ(game_files(dir.path()), good_files()) << "umask " << mask;
        }
        for (const char* name : RUN_FILES) {
            struct stat status {};
            ASSERT_EQ(stat((dir / name).c_str(), &status), 0) << name;
            EXPECT_EQ(status.st_mode & 07777, mode) << name << " with umask " << mask;
        }
    }
}

// A stack limit of 32 KiB, far below any default: both programs still do the whole job.
// (A sanitizer's runtime alone needs more stack than that.)
TEST(SmallStack, BothProgramsDoTheirWholeJobUnderA32KiBStackLimit) {
    if (run_command({"grep", "-q", "__asan_init", newgame_program().string()}) == 0) {
        GTEST_SKIP() << "a sanitizer build needs more stack than the limit";
    }
    const std::vector<std::string> SMALL_STACK = {"prlimit", "--stack=32768"};
    {
        SCOPED_TRACE("newgame");
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        write_file(dir / "WISP1.DAT", "old wisp");
        write_file(dir / "WISP2.DAT", "old wisp");
        const ProgramRun run =
            run_newgame({.directory = dir.path(), .command_prefix = joined(BOUNDED, SMALL_STACK)});
        expect_good_run(run, dir.path());
        EXPECT_EQ(game_files(dir.path()), good_files());
    }
    {
        SCOPED_TRACE("newgame-command");
        ScratchDirectory dir;
        for (const char* name : {"WISP1.DAT", "wisp2.dat", "KEEP.DAT"}) {
            write_file(dir / name, "old");
        }
        const ProgramRun run = run_newgame(
            {.directory = dir.path(),
             .frozen_time = std::nullopt,
             .arguments =
                 joined(SMALL_STACK, {newgame_command_program().string(), "/C", "DEL WISP*.DAT"}),
             .program = "env"});
        EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
        EXPECT_EQ(run.end_signal, 0);
        EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"KEEP.DAT"});
    }
}

} // namespace
} // namespace newgame::testing
