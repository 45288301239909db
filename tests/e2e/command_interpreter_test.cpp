// The command interpreter as newgame uses it: the old game's files deleted, the interpreter
// named by COMSPEC or found beside newgame, and a run stopped when it cannot be started.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "old_game.hpp"
#include "platform/linux/interpreter_path.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

bool exists_as_entry(const fs::path& path) {
    return fs::symlink_status(path).type() != fs::file_type::not_found;
}

TEST(CommandInterpreter, RunDeletesOnlyTheOldGamesWispFiles) {
    ScratchDirectory dir;
    const std::vector<std::string> doomed = {"WISP.DAT", "WISP1.DAT", "wispabcd.dat", "WISP_2.Dat",
                                             "WISPLINK.DAT"};
    const std::vector<std::string> kept = {"WISPABCDE.DAT", "WISP1.DATX", "XWISP.DAT",
                                           "WISP1.TXT",     "WISP1",      "NOTES.DAT"};
    for (const std::string& name : doomed) {
        if (name != "WISPLINK.DAT") {
            write_file(dir / name, "old game");
        }
    }
    for (const std::string& name : kept) {
        write_file(dir / name, "keep");
    }
    fs::create_directories(dir / "WISPDIR.DAT" / "inside");
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / "WISP3.DAT", "not in the current directory");
    write_file(dir / "sub" / "target", "the link's target");
    fs::create_symlink("sub/target", dir / "WISPLINK.DAT");

    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, ""); // something was deleted, so the interpreter had nothing to say
    for (const std::string& name : doomed) {
        EXPECT_FALSE(exists_as_entry(dir / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(read_file(dir / name), "keep") << name;
    }
    EXPECT_TRUE(fs::is_directory(dir / "WISPDIR.DAT" / "inside"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "WISP3.DAT"));
    EXPECT_EQ(read_file(dir / "sub" / "target"), "the link's target");
    for (const std::string& name : LISTED_RUN_FILES) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// However newgame is started, it finds the interpreter beside itself: by its absolute path,
// by a path relative to the game directory (as the README's first command does), and
// through a link in another directory, which leads to it.
TEST(CommandInterpreter, ProgramStartedByAnyPathFindsItsInterpreter) {
    ScratchDirectory game;
    ScratchDirectory links;
    const fs::path link = links / "newgame";
    fs::create_symlink(newgame_program(), link);
    const std::vector<std::pair<std::string, fs::path>> starts = {
        {"absolute path", newgame_program()},
        {"relative path", fs::relative(newgame_program(), game.path())},
        {"link elsewhere", link},
    };
    for (const auto& [how, program] : starts) {
        write_file(game / "WISP1.DAT", "old game");
        const ProgramRun run = run_newgame({.directory = game.path(), .program = program});
        EXPECT_EQ(run.exit_status, 0) << how << ": " << run.output;
        EXPECT_FALSE(fs::exists(game / "WISP1.DAT")) << how;
    }
}

// A directory of many entries takes the interpreter several reads to list: every WISP file
// goes, wherever it falls in the listing, and every other file stays.
TEST(CommandInterpreter, LargeDirectoryIsListedToTheEnd) {
    ScratchDirectory dir;
    constexpr int PAIRS = 1500; // some 100 KB of directory entries
    for (int i = 0; i < PAIRS; ++i) {
        write_file(dir / ("WISP" + std::to_string(i) + ".DAT"), "old game");
        write_file(dir / ("KEEP" + std::to_string(i) + ".DAT"), "keep");
    }
    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    std::vector<std::string> expected = LISTED_RUN_FILES;
    for (int i = 0; i < PAIRS; ++i) {
        expected.push_back("KEEP" + std::to_string(i) + ".DAT");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directory_listing(dir.path()), expected);
}

TEST(CommandInterpreter, NothingToDeleteIsShownAndTheRunGoesOn) {
    ScratchDirectory dir;
    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "File not found\r\n");
    EXPECT_EQ(directory_listing(dir.path()), LISTED_RUN_FILES);
}

// An interpreter that cannot be started stops the run before any file is touched: the old
// game, its WISP files included, is left exactly as it was. As root the run is made as an
// unprivileged user, whose start of a program the system checks in full.
TEST(CommandInterpreter, InterpreterThatCannotStartStopsTheRunBeforeAnyFile) {
    ScratchDirectory scratch;
    const fs::path game = scratch / "game";
    const fs::path tools = scratch / "tools";
    fs::create_directories(game);
    fs::create_directories(tools);
    write_file(tools / "not-executable", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod((tools / "not-executable").c_str(), 0644), 0);
    ASSERT_NO_FATAL_FAILURE(make_executable(tools / "text", "DEL WISP*.DAT\r\n"));
    ASSERT_NO_FATAL_FAILURE(make_executable(tools / "garbage", random_bytes(4096, 5)));
    const std::pair<const char*, std::string> interpreters[] = {
        {"a missing file", (tools / "missing").string()},
        {"a directory", tools.string()},
        {"a file without execute permission", (tools / "not-executable").string()},
        {"a text file", (tools / "text").string()},
        {"a file of random bytes", (tools / "garbage").string()},
        {"an empty name", ""},
    };
    std::set<std::string> places;
    for (const auto& [what, interpreter] : interpreters) {
        write_old_game(game);
        write_file(game / "WISP1.DAT", "old wisp\r\n");
        const Snapshot before = snapshot(game);
        const ProgramRun run =
            run_newgame({.directory = game,
                         .environment = {"COMSPEC=" + interpreter},
                         .command_prefix =
                             why_not_as_nobody().empty() ? AS_NOBODY : std::vector<std::string>{}});
        SCOPED_TRACE(what);
        places.insert(
            expect_failure(run, FailureCode::illegal_function_call, "run_new_game.cpp", ""));
        EXPECT_EQ(snapshot(game), before);
    }
    // Every reason is met by the one start of the interpreter.
    EXPECT_EQ(places.size(), 1U);
}

TEST(CommandInterpreter, ComspecNamesTheProgramStartedWithTheCommand) {
    ScratchDirectory dir;
    write_file(dir / "WISP1.DAT", "old game");
    // Notes its arguments, its directory and an entry of the environment, then fails:
    // only the start counts, never the exit status.
    make_executable(dir / "recorder",
                    "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" \"$(pwd)\" \"$MARK\" > started-with\n"
                    "echo from the interpreter\nexit 9\n");
    const ProgramRun run =
        run_newgame({.directory = dir.path(),
                     .environment = {"MARK=copied", "COMSPEC=" + (dir / "recorder").string()}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "from the interpreter\n");
    EXPECT_EQ(read_file(dir / "started-with"),
              "2|/C|DEL WISP*.DAT|" + fs::canonical(dir.path()).string() + "|copied|");
    EXPECT_EQ(read_file(dir / "WISP1.DAT"), "old game"); // this interpreter deletes nothing
    EXPECT_TRUE(fs::exists(dir / "ASCI-MAP"));
}

TEST(CommandInterpreter, EntryNotInCapitalsLeavesTheOwnInterpreter) {
    ScratchDirectory dir;
    write_file(dir / "WISP1.DAT", "old game");
    const ProgramRun run = run_newgame(
        {.directory = dir.path(), .environment = {"comspec=" + (dir / "missing").string()}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_FALSE(fs::exists(dir / "WISP1.DAT"));
}

// The interpreter on its own, with commands newgame never gives.
TEST(CommandInterpreter, CommandsAndTheirMessages) {
    struct Case {
        const char* command;
        const char* output;
        std::vector<std::string> left; // of ONE.DAT TWO.DAT ONE.TXT ../UP.DAT
    };
    const Case cases[] = {
        {"DEL ONE.DAT", "", {"TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"  erase   *.dat  ", "", {"ONE.TXT", "../UP.DAT"}},
        {"Del ???.*", "", {"../UP.DAT"}},
        {"DEL NONE*.DAT", "File not found\r\n", {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DEL SUBDIR.DAT", "File not found\r\n", {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DIR", "Bad command or file name\r\n", {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DEL", "Required parameter missing\r\n", {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DEL ONE.DAT TWO.DAT",
         "Too many parameters\r\n",
         {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DEL ../*.DAT",
         "Path or drive not allowed\r\n",
         {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DEL ..\\UP.DAT",
         "Path or drive not allowed\r\n",
         {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DEL C:*.DAT",
         "Path or drive not allowed\r\n",
         {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"DEL ONETWOTHREE.DAT",
         "Invalid file name\r\n",
         {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
        {"", "", {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        fs::create_directories(dir / "work" / "SUBDIR.DAT");
        for (const char* name : {"work/ONE.DAT", "work/TWO.DAT", "work/ONE.TXT", "UP.DAT"}) {
            write_file(dir / name, "x");
        }
        const ProgramRun run = run_newgame({.directory = dir / "work",
                                            .frozen_time = std::nullopt,
                                            .arguments = {"/C", c.command},
                                            .program = newgame_command_program()});
        EXPECT_EQ(run.output, c.output) << c.command;
        std::vector<std::string> left;
        for (const char* name : {"ONE.DAT", "TWO.DAT", "ONE.TXT", "../UP.DAT"}) {
            if (fs::exists(dir / "work" / name)) {
                left.push_back(name);
            }
        }
        EXPECT_EQ(left, c.left) << c.command;
        EXPECT_TRUE(fs::is_directory(dir / "work" / "SUBDIR.DAT")) << c.command;
    }
}

// An installed newgame, started from any directory, finds the interpreter installed with it
// as a helper under libexec; the manual page and the README are installed with them.
TEST(CommandInterpreter, InstalledProgramFindsItsHelperUnderLibexec) {
    ScratchDirectory prefix;
    ASSERT_EQ(run_command({NEWGAME_CMAKE_COMMAND, "--install", NEWGAME_BUILD_DIRECTORY, "--prefix",
                           prefix.path().string()}),
              0);
    const fs::path bin = prefix / "bin";
    ASSERT_TRUE(fs::exists(bin / "newgame"));
    EXPECT_FALSE(fs::exists(bin / "newgame-command"));
    EXPECT_TRUE(fs::exists(prefix / INTERPRETER_DIR / INTERPRETER_NAME));
    for (const char* document :
         {"share/man/man1/newgame.1", "share/doc/newgame/README", "share/doc/newgame/LICENSE"}) {
        EXPECT_TRUE(fs::exists(prefix / document)) << document;
    }
    // The manual page carries the program's version.
    EXPECT_NE(
        read_file(prefix / "share/man/man1/newgame.1").find("\"newgame " NEWGAME_VERSION "\""),
        std::string::npos);

    ScratchDirectory game;
    write_file(game / "WISP1.DAT", "old game");
    const ProgramRun run = run_newgame({.directory = game.path(), .program = bin / "newgame"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(fs::exists(game / "WISP1.DAT"));
    EXPECT_EQ(directory_listing(game.path()), LISTED_RUN_FILES);
}

} // namespace
} // namespace newgame::testing
