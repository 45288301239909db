// newgame.exe under Wine where players may have put something in place: a second name of
// root's file, an interpreter they could replace, another program's byte-range lock. Wine
// shows a folder of mode 0777 as one that Everyone may write, and a folder or file of another
// uid's as the anonymous user's.
#include "wine_session.hpp"

#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include <functional>
#include <unistd.h>

namespace newgame::testing {
namespace {

#define REQUIRE_ROOT_TO_GIVE_TO_PLAYERS()                                                          \
    if (!is_root()) {                                                                              \
        GTEST_SKIP() << "needs root to give folders and files to another user";                    \
    }

// A file with another name, in a folder that others may write or that another user owns, may
// be one that a player linked there: on Windows any user may link any file of the volume. In
// the operator's own folder it is the operator's choice.
TEST(WindowsPlayers, FileWithAnotherNameInAFolderOthersMayChangeIsNeverWritten) {
    REQUIRE_WINDOWS_PROGRAM();
    REQUIRE_ROOT_TO_GIVE_TO_PLAYERS();
    struct Case {
        const char* what;
        fs::perms game_mode;
        bool players;
        bool refused;
    };
    const Case cases[] = {
        {"in a folder anyone may write", fs::perms::all, false, true},
        {"in a player's folder", fs::perms(0755), true, true},
        {"in the operator's own folder", fs::perms(0755), false, false},
    };
    const std::string secret_bytes = "root's own file\r\n";
    for (const Case& c : cases) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            ScratchDirectory dir;
            const fs::path game = dir / "game";
            const fs::path secret = dir / "secret";
            fs::create_directory(game);
            write_same_size_old_game(game);
            write_file(secret, secret_bytes);
            fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
            fs::remove(game / RUN_FILES[failing]);
            fs::create_hard_link(secret, game / RUN_FILES[failing]);
            fs::permissions(game, c.game_mode);
            if (c.players) {
                ASSERT_EQ(chown(game.c_str(), NOBODY, NOBODY), 0);
            }
            const ProgramRun run = run_newgame({.directory = game,
                                                .environment = {WINDOWS_INTERPRETER},
                                                .command_prefix = BOUNDED});
            SCOPED_TRACE(std::string(c.what) + " as " + RUN_FILES[failing]);
            if (c.refused) {
                expect_failure_after_interpreter(run, C::permission_denied, OPENED_IN.at(failing));
                expect_stopped_at(game, failing, same_size_old_and_new());
                EXPECT_EQ(read_file(secret), secret_bytes);
            } else {
                EXPECT_EQ(run.exit_status, 0) << run.output;
                EXPECT_NE(read_file(secret), secret_bytes);
            }
        }
    }
}

// An interpreter that a player could replace, or put a program beside, is never started: one
// in a folder anyone may write, one below a player's folder, a player's own. The same program
// in a folder of the operator's own is started. A refused one stops the run before any file.
TEST(WindowsPlayers, ComspecThatAPlayerCouldReplaceIsNeverStarted) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    struct Case {
        const char* what;
        bool needs_root;
        // Puts the interpreter into the folder, and gives its path.
        std::function<fs::path(const fs::path&)> make;
        bool refused;
    };
    const auto program_in = [&](const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(*probe, folder / "probe.exe");
        return folder / "probe.exe";
    };
    const Case cases[] = {
        {"in a folder anyone may write", false,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "open");
             fs::permissions(dir / "open", fs::perms::all);
             return program;
         },
         true},
        {"below a player's folder", true,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "player" / "bin");
             EXPECT_EQ(chown((dir / "player").c_str(), NOBODY, NOBODY), 0);
             return program;
         },
         true},
        {"a player's program", true,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "bin");
             EXPECT_EQ(chown(program.c_str(), NOBODY, NOBODY), 0);
             return program;
         },
         true},
        {"a program anyone may write", false,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "bin");
             fs::permissions(program, fs::perms::all);
             return program;
         },
         true},
        {"in the operator's own folder", false,
         [&](const fs::path& dir) { return program_in(dir / "bin"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !is_root()) {
            continue; // no other user's files without root
        }
        ScratchDirectory dir;
        const fs::path game = dir / "game";
        fs::create_directory(game);
        write_file(game / "WISP1.DAT", "old\r\n");
        const fs::path program = c.make(dir.path());
        const ProgramRun run =
            run_newgame({.directory = game, .environment = {"COMSPEC=" + windows_path(program)}});
        if (c.refused) {
            expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
            EXPECT_EQ(directory_listing(game), std::vector<std::string>{"WISP1.DAT"});
        } else {
            EXPECT_EQ(run.exit_status, 0) << run.output;
            EXPECT_TRUE(fs::exists(game / "PROBE.TXT"));
            EXPECT_TRUE(fs::exists(game / "LOCATION.DAT"));
        }
    }
}

// Another program's byte-range lock on a game file, which a Windows enforces at the write,
// stops the run at that file before it is changed: probed once at the opening, the whole file,
// without waiting. The files before it are the new game's. Wine does not enforce the lock at a
// write, but it reports the probe's conflict.
TEST(WindowsPlayers, AnotherProgramsByteRangeLockIsPermissionDeniedBeforeTheFileChanges) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto holder = program_from_environment("NEWGAME_SHARE_HOLDER");
    ASSERT_TRUE(holder) << "NEWGAME_SHARE_HOLDER names no holding program";
    for (const std::vector<std::string>& lock :
         {std::vector<std::string>{"lock"}, std::vector<std::string>{"lock", "shared"}}) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            ScratchDirectory dir;
            write_same_size_old_game(dir.path());
            std::vector<std::string> arguments = {RUN_FILES[failing]};
            arguments.insert(arguments.end(), lock.begin(), lock.end());
            const HeldFile held(dir.path(), *holder, arguments);
            ASSERT_TRUE(held.held());
            const ProgramRun run = run_newgame({.directory = dir.path(),
                                                .environment = {WINDOWS_INTERPRETER},
                                                .command_prefix = BOUNDED});
            SCOPED_TRACE(std::string(lock.size() > 1 ? "a shared" : "an exclusive") + " lock on " +
                         RUN_FILES[failing]);
            expect_failure_after_interpreter(run, C::permission_denied, OPENED_IN.at(failing));
            expect_stopped_at(dir.path(), failing, same_size_old_and_new());
            EXPECT_EQ(read_file(dir / RUN_FILES[failing]),
                      same_size_old_game().at(RUN_FILES[failing]));
        }
    }
}

} // namespace
} // namespace newgame::testing
