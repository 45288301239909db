// The built program in a game directory that players fill with whatever they like, with
// handles closed, signals arriving, limits set and several runs at once. Every run is bounded
// in time; each checks the report, the exit status and every file's bytes.
#include "failure_report.hpp"
#include "game_files.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

using C = FailureCode;
// A run that hangs is killed outright: held-off signals would not end it.
const std::vector<std::string> BOUNDED = {"timeout", "-s", "KILL", "60"};

bool is_root() {
    return geteuid() == 0;
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// What a good run writes in an empty directory at the frozen time.
const GameFiles& good_files(const std::string& frozen_time = FROZEN_TIME) {
    static std::map<std::string, GameFiles> runs;
    if (!runs.contains(frozen_time)) {
        ScratchDirectory dir;
        const ProgramRun run = run_newgame({.directory = dir.path(), .frozen_time = frozen_time});
        EXPECT_EQ(run.exit_status, 0) << run.output;
        runs[frozen_time] = game_files(dir.path());
    }
    return runs[frozen_time];
}

// The files before the failing one hold what a good run writes, the later ones their old bytes.
void expect_stopped_at(const fs::path& dir, std::size_t failing, const std::string& what) {
    const GameFiles now = game_files(dir);
    for (std::size_t i = 0; i < RUN_FILES.size(); ++i) {
        if (i != failing) {
            EXPECT_EQ(now.at(RUN_FILES[i]), i < failing ? good_files().at(RUN_FILES[i])
                                                        : same_size_old_game().at(RUN_FILES[i]))
                << RUN_FILES[i] << " with " << what;
        }
    }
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

void make_executable(const fs::path& path, const std::string& script) {
    write_file(path, script);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// What a player may leave under a game file's name in a directory the player may write.
struct Planted {
    const char* what;
    void (*plant)(const fs::path& at, const fs::path& victim);
    FailureCode code;
};

const Planted PLANTED[] = {
    {"another user's link to the operator's file",
     [](const fs::path& at, const fs::path& victim) {
         fs::create_symlink(victim, at);
         ASSERT_EQ(lchown(at.c_str(), NOBODY, NOBODY), 0);
     },
     C::permission_denied},
    {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); },
     C::path_file_access_error},
    {"a socket", [](const fs::path& at, const fs::path&) { make_socket(at); },
     C::path_file_access_error},
    {"a link to /dev/null",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/null", at); },
     C::path_file_access_error},
    {"a link to /dev/zero",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
     C::path_file_access_error},
};

TEST(HostileDirectory, WhatAPlayerPlantsUnderAGameFileNameIsNeverWritten) {
    if (!is_root()) {
        GTEST_SKIP() << "needs root to plant another user's link";
    }
    for (const Planted& planted : PLANTED) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            const std::string name = RUN_FILES[failing];
            const std::string what = std::string(planted.what) + " as " + name;
            ScratchDirectory scratch;
            const fs::path game = scratch / "game";
            fs::create_directory(game);
            const fs::path victim = scratch / "victim";
            write_file(victim, "the operator's own file\n");
            write_same_size_old_game(game);
            fs::remove(game / name);
            // The players own the directory and everything in it but what the operator put
            // there: the links to devices.
            for (const auto& entry : fs::directory_iterator(game)) {
                ASSERT_EQ(lchown(entry.path().c_str(), NOBODY, NOBODY), 0);
            }
            ASSERT_EQ(chown(game.c_str(), NOBODY, NOBODY), 0);
            planted.plant(game / name, victim);
            const fs::file_type kind = fs::symlink_status(game / name).type();

            const ProgramRun run = run_newgame({.directory = game, .command_prefix = BOUNDED});
            SCOPED_TRACE(what);
            expect_failure(run, planted.code, OPENED_IN.at(failing));
            expect_stopped_at(game, failing, what);
            EXPECT_EQ(fs::symlink_status(game / name).type(), kind) << what;
            EXPECT_EQ(read_file(victim), "the operator's own file\n") << what;
        }
    }
}

TEST(HostileDirectory, TwoNamesOfOneFileStopTheRunBeforeAnythingIsWritten) {
    const std::vector<std::pair<const char*, void (*)(const fs::path&)>> cases = {
        {"BULLETIN.WAL a hard link of LOCATION.DAT",
         [](const fs::path& dir) {
             fs::remove(dir / "BULLETIN.WAL");
             fs::create_hard_link(dir / "LOCATION.DAT", dir / "BULLETIN.WAL");
         }},
        {"ASCI-MAP a hard link of PLAYER.IDX",
         [](const fs::path& dir) {
             fs::remove(dir / "ASCI-MAP");
             fs::create_hard_link(dir / "PLAYER.IDX", dir / "ASCI-MAP");
         }},
        {"PLAYER.IDX a link to ASCI-MAP",
         [](const fs::path& dir) {
             fs::remove(dir / "PLAYER.IDX");
             fs::create_symlink("ASCI-MAP", dir / "PLAYER.IDX");
         }},
        {"LOCATION.DAT and BULLETIN.WAL links to one file elsewhere",
         [](const fs::path& dir) {
             fs::rename(dir / "LOCATION.DAT", dir / "elsewhere");
             fs::remove(dir / "BULLETIN.WAL");
             fs::create_symlink("elsewhere", dir / "LOCATION.DAT");
             fs::create_symlink(dir / "elsewhere", dir / "BULLETIN.WAL");
         }},
    };
    for (const auto& [what, make] : cases) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        make(dir.path());
        std::map<std::string, std::string> before;
        for (const std::string& name : directory_listing(dir.path())) {
            before[name] = read_file(dir / name);
        }
        const ProgramRun run = run_newgame({.directory = dir.path(), .command_prefix = BOUNDED});
        SCOPED_TRACE(what);
        expect_failure(run, C::path_file_access_error, "run_new_game.cpp");
        for (const auto& [name, bytes] : before) {
            EXPECT_EQ(read_file(dir / name), bytes) << name << " with " << what;
        }
    }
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
    if (run_command({"strace", "-V"}) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    ScratchDirectory dir;
    write_same_size_old_game(dir.path());
    const std::string from = std::to_string(loader_reads() + 1);
    // Every record read of the run comes back empty, as from a file that lost its bytes.
    const ProgramRun run = run_newgame(
        {.directory = dir.path(),
         .frozen_time = std::nullopt,
         .arguments = {"-s", "KILL", "60", "strace", "-o", "/dev/null", "-e", "trace=pread64", "-e",
                       "inject=pread64:retval=0:when=" + from + "+", newgame_program().string()},
         .program = "timeout"});
    expect_failure(run, C::path_file_access_error, "place_items.cpp");
    EXPECT_EQ(read_file(dir / "ASCI-MAP"), same_size_old_game().at("ASCI-MAP"));
}

// The world as the furnishing pass leaves it when no record can be read back: a location
// file that the user of the run may write but not read.
TEST(StandardHandles, ClosedAtStartNeverCarryTheReportIntoAGameFile) {
    if (!is_root()) {
        GTEST_SKIP() << "needs root to run newgame as another user with setpriv";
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

// A COMSPEC interpreter of the test's own: a shell script that deletes nothing.
std::string interpreter_script(const fs::path& dir, const std::string& body) {
    const fs::path path = dir / "interpreter.sh";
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
    ScratchDirectory tools;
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
        for (StartedRun& one : started) {
            EXPECT_EQ(finish_run(one).exit_status, 0);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expect_one_whole_game(dir.path(), games);
    }
}

TEST(ConcurrentRuns, GameDirectoryIsTakenForTheWholeRunAndFreedAtItsEnd) {
    if (run_command({"flock", "-V"}) != 0) {
        GTEST_SKIP() << "flock(1) is not installed";
    }
    ScratchDirectory dir;
    const std::string comspec =
        interpreter_script(dir.path(), "flock -n . true && echo free || echo taken\n");
    const ProgramRun run = run_newgame({.directory = dir.path(), .environment = {comspec}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "taken\n");
    EXPECT_EQ(run_command({"flock", "-n", dir.path().string(), "true"}), 0);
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
        expect_stopped_at(dir.path(), 0, "ulimit -f 0");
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

TEST(Limits, AddressSpaceLimitEndsInAReportNeverInAnAbort) {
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
    int reports = 0;
    for (int kib = enough - 1024; kib < enough; kib += 8) {
        ScratchDirectory dir;
        const ProgramRun run = run_with_address_space(dir.path(), kib);
        const std::string at = "ulimit -v " + std::to_string(kib);
        EXPECT_EQ(run.errors.find("terminate called"), std::string::npos) << at << run.errors;
        EXPECT_EQ(run.end_signal, 0) << at << run.errors;
        if (run.exit_status == 7 || run.exit_status == 14) {
            ++reports;
            const std::string report =
                std::string("\r\n") +
                (run.exit_status == 7 ? "Out of memory" : "Out of string space") +
                " in module TORVALE  at address ";
            EXPECT_NE(run.output.find(report), std::string::npos) << at << run.output;
            EXPECT_TRUE(run.output.ends_with("\r\n")) << at << run.output;
        } else if (run.exit_status != 0) {
            EXPECT_EQ(run.exit_status, 127) << at << run.output << run.errors;
            EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{}) << at;
        }
    }
    EXPECT_GT(reports, 0);
}

TEST(CommandInterpreter, DirectoryThatTookAListedNameIsNeverRemoved) {
    if (run_command({"strace", "-V"}) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    ScratchDirectory dir;
    write_file(dir / "WISP1.DAT", "old wisp");
    // The interpreter is held for a moment at its first delete, while the name changes hands.
    StartedRun started =
        start_newgame({.directory = dir.path(),
                       .frozen_time = std::nullopt,
                       .arguments = {"-o", "/dev/null", "-e", "trace=unlink,unlinkat,rmdir", "-e",
                                     "inject=unlink,unlinkat:delay_enter=1000000:when=1",
                                     newgame_command_program().string(), "/C", "DEL WISP*.DAT"},
                       .program = "strace"});
    // The delay begins once the interpreter stands at the call; the swap is then made.
    bool swapped = false;
    for (int tries = 0; tries < 3000 && !swapped; ++tries) {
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
    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(directory_listing(dir.path()),
              (std::vector<std::string>{"ASCI-MAP", "BULLETIN.WAL", "LOCATION.DAT", "PLAYER.IDX",
                                        "\xC9WISP.DAT"}));
}

} // namespace
} // namespace newgame::testing
