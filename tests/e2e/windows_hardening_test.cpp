// newgame.exe under Wine against what a player or an odd system leaves in the game directory:
// the runs' turn held by another program, names that are no regular file or one file twice,
// runs at once, closed standard handles and Ctrl+C.
#include "wine_session.hpp"

#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

namespace newgame::testing {
namespace {

// The runs' turn is a lock on a lock file in a place of the operator's (for an administrator,
// as Wine makes every user, in the folder of the shared program data). Held by another run of
// the operator, it stops the run with "Permission denied" after the bounded wait, before
// anything is touched. A place that others could open, change or own is no place: a player who
// locks its file holds no run up, and the run goes on alone.
TEST(WindowsHardening, TurnHeldByAnotherRunStopsTheRunAndAPlayersLockHoldsNoneUp) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto holder = program_from_environment("NEWGAME_TURN_HOLDER");
    ASSERT_TRUE(holder) << "NEWGAME_TURN_HOLDER names no holding program";
    struct Case {
        const char* what;
        bool needs_root;
        // Makes the sound place into what the case needs.
        std::function<void(const fs::path& place)> spoil;
        bool refused;
    };
    const Case cases[] = {
        {"another run of the operator", false, [](const fs::path&) {}, true},
        {"a lock file everyone may read", false,
         [](const fs::path& place) { fs::permissions(place / "newgame.lock", fs::perms(0644)); },
         false},
        {"a place anyone may write", false,
         [](const fs::path& place) { fs::permissions(place, fs::perms::all); }, false},
        {"a player's place", true,
         [](const fs::path& place) { EXPECT_EQ(chown(place.c_str(), NOBODY, NOBODY), 0); }, false},
        {"a player's lock file", true,
         [](const fs::path& place) {
             EXPECT_EQ(chown((place / "newgame.lock").c_str(), NOBODY, NOBODY), 0);
         },
         false},
    };
    const fs::path lock = turn_lock_file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !is_root()) {
            continue; // no other user's files without root
        }
        fs::remove_all(lock.parent_path());
        ScratchDirectory first;
        ASSERT_EQ(run_newgame({.directory = first.path(), .environment = {WINDOWS_INTERPRETER}})
                      .exit_status,
                  0);
        ASSERT_TRUE(fs::is_regular_file(lock)) << "no lock file made at " << lock;
        c.spoil(lock.parent_path());
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        write_file(dir / "WISP1.DAT", "old\r\n");
        const HeldFile held(dir.path(), *holder, {windows_path(lock)});
        ASSERT_TRUE(held.held());
        const ProgramRun run = run_newgame({.directory = dir.path(),
                                            .environment = {WINDOWS_INTERPRETER},
                                            .command_prefix = BOUNDED});
        if (c.refused) {
            expect_failure(run, C::permission_denied, "startup.cpp", "");
            EXPECT_EQ(read_file(dir / "WISP1.DAT"), "old\r\n");
            EXPECT_EQ(game_files(dir.path()), same_size_old_game());
        } else {
            EXPECT_EQ(run.exit_status, 0) << run.output;
            EXPECT_FALSE(fs::exists(dir / "WISP1.DAT"));
        }
    }
    fs::remove_all(lock.parent_path());
}

// What a player or an odd system leaves in the game directory, and several runs at once.

// A Unix socket bound under the name, as a program of the machine would leave it.
bool bind_socket(const fs::path& at) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (at.string().size() >= sizeof address.sun_path) {
        return false;
    }
    std::strcpy(address.sun_path, at.c_str());
    const int bound = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made =
        bound >= 0 && bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (bound >= 0) {
        close(bound); // the socket file stays
    }
    return made;
}

// Only regular files are game files. Whatever else stands under a name (a FIFO or a link to
// a device would block or swallow the run) stops the run at that file's opening, before
// anything is written to it: the files before it are the new game's, the later ones old. A
// socket, which Wine cannot even look at, stops it at the look at every name, before any file
// is written.
TEST(WindowsHardening, WhatIsNoRegularFileUnderAGameFileNameIsNeverWritten) {
    REQUIRE_WINDOWS_PROGRAM();
    struct Kind {
        const char* kind;
        void (*plant)(const fs::path&);
        bool refused_ahead;
    };
    const std::vector<Kind> kinds = {
        {"a directory", [](const fs::path& at) { fs::create_directory(at); }, false},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }, false},
        {"a link to /dev/null", [](const fs::path& at) { fs::create_symlink("/dev/null", at); },
         false},
        {"a socket", [](const fs::path& at) { ASSERT_TRUE(bind_socket(at)); }, true},
    };
    for (const auto& [kind, plant, refused_ahead] : kinds) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            const std::string what = std::string(kind) + " as " + RUN_FILES[failing];
            ScratchDirectory dir;
            write_same_size_old_game(dir.path());
            fs::remove(dir / RUN_FILES[failing]);
            plant(dir / RUN_FILES[failing]);
            const fs::file_type planted = fs::symlink_status(dir / RUN_FILES[failing]).type();
            const ProgramRun run = run_newgame({.directory = dir.path(),
                                                .environment = {WINDOWS_INTERPRETER},
                                                .command_prefix = BOUNDED});
            SCOPED_TRACE(what);
            expect_failure_after_interpreter(run, C::path_file_access_error,
                                             refused_ahead ? LOOKED_AT_IN : OPENED_IN.at(failing));
            if (refused_ahead) {
                expect_stopped_ahead(dir.path(), failing, same_size_old_and_new());
            } else {
                expect_stopped_at(dir.path(), failing, same_size_old_and_new());
            }
            EXPECT_EQ(fs::symlink_status(dir / RUN_FILES[failing]).type(), planted) << what;
        }
    }
}

// Wine's file index is the inode: hard links and links to one file are one file.
TEST(WindowsHardening, TwoNamesOfOneFileStopTheRunBeforeAnythingIsWritten) {
    REQUIRE_WINDOWS_PROGRAM();
    expect_aliases_stop_the_run(ALIASES, {WINDOWS_INTERPRETER}, expect_failure_after_interpreter);
}

TEST(WindowsHardening, RunsStartedAtOnceLeaveOneWholeGame) {
    REQUIRE_WINDOWS_PROGRAM();
    constexpr int RUNS = 6;
    const std::vector<std::string> times = distinct_frozen_times(RUNS);
    std::vector<GameFiles> games;
    for (const std::string& time : times) {
        games.push_back(good_files(time));
    }
    for (int round = 0; round < 2; ++round) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        std::vector<StartedRun> started;
        for (const std::string& time : times) {
            started.push_back(start_newgame({.directory = dir.path(),
                                             .frozen_time = time,
                                             .environment = {WINDOWS_INTERPRETER},
                                             .command_prefix = BOUNDED}));
        }
        for (StartedRun& one : started) {
            EXPECT_EQ(finish_run(one).exit_status, 0);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expect_one_whole_game(dir.path(), games);
    }
}

// Standard handles closed before the start: the report of a failure after the first files
// were written never lands in a game file, and the files are what they are with every
// handle open. (With two or three closed Wine itself fails to start now and then: its own
// connection to the Wine server takes a standard descriptor and breaks.)
TEST(WindowsHardening, ClosedStandardHandlesNeverCarryTheReportIntoAGameFile) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto holder = program_from_environment("NEWGAME_SHARE_HOLDER");
    ASSERT_TRUE(holder) << "NEWGAME_SHARE_HOLDER names no holding program";
    for (const char* closing : {"exec <&-;", "exec >&-;", "exec 2>&-;"}) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        const HeldFile held(dir.path(), *holder, {"LOCATION.DAT"});
        ASSERT_TRUE(held.held());
        const ProgramRun run = run_newgame(
            {.directory = dir.path(),
             .environment = {WINDOWS_INTERPRETER},
             .command_prefix = {"sh", "-c", std::string(closing) + " exec \"$@\"", "sh"}});
        EXPECT_EQ(run.exit_status, static_cast<int>(C::permission_denied)) << closing;
        const GameFiles left = game_files(dir.path());
        EXPECT_EQ(left.at("BULLETIN.WAL"), good_files().at("BULLETIN.WAL")) << closing;
        EXPECT_EQ(left.at("PLAYER.IDX"), good_files().at("PLAYER.IDX")) << closing;
        EXPECT_EQ(left.at("LOCATION.DAT"), same_size_old_game().at("LOCATION.DAT")) << closing;
        EXPECT_EQ(left.at("ASCI-MAP"), same_size_old_game().at("ASCI-MAP")) << closing;
    }
}

// Break checking is off: Ctrl+C while the interpreter runs ends the interpreter, which has
// the default handling, and the run goes on to write the whole game.
TEST(WindowsHardening, CtrlCWhileTheInterpreterRunsEndsOnlyTheInterpreter) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    const TmuxPane terminal = operator_terminal();
    if (!terminal.started()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory dir;
    write_same_size_old_game(dir.path());
    fs::copy_file(*probe, dir / "probe.exe");
    std::string line = "cd '" + dir.path().string() +
                       "' && env PROBE_WAIT=1 'COMSPEC=" + windows_path(dir / "probe.exe") + "'";
    for (const char* name : {"WINEPREFIX", "WINEDEBUG"}) {
        if (const char* value = std::getenv(name); value != nullptr) {
            line += std::string(" ") + name + "='" + value + "'";
        }
    }
    for (const std::string& word : program_launcher()) {
        line += " '" + word + "'";
    }
    terminal.send_keys(line + " '" + newgame_program().string() + "'; echo EXIT=$?\n");
    const std::string waiting = terminal.screen_showing("PROBE WAITING");
    ASSERT_NE(waiting.find("PROBE WAITING"), std::string::npos) << waiting;
    terminal.send_key("C-c");
    const std::string ended = terminal.screen_showing("EXIT=");
    EXPECT_NE(ended.find("EXIT=0"), std::string::npos) << ended;
    EXPECT_EQ(ended.find("PROBE SURVIVED"), std::string::npos) << ended;
    const GameFiles left = game_files(dir.path());
    EXPECT_EQ(left.at("BULLETIN.WAL").rfind("New Game Started On ", 0), 0U);
    EXPECT_EQ(left.at("PLAYER.IDX"), "THE SATELLITES ARE OUT TONIGHT\r\n");
    EXPECT_EQ(left.at("LOCATION.DAT").size(), WORLD_BYTES);
    EXPECT_EQ(lines_of(left.at("ASCI-MAP")).size(), ROOMS);
}

} // namespace
} // namespace newgame::testing
