// The paths behind the game files' names and behind the interpreter's, in a game directory
// that the players can write: root, the operator, never writes where a player points it,
// never starts a player's program, and never changes a file another program holds a lock or
// lease on. A player is the unprivileged user nobody (setpriv); what a player could do with
// protections off (fs.protected_hardlinks=0) root does in the player's place.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "mounts.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;
using C = FailureCode;

// Something a player does in the shell.
void as_player(const std::string& script) {
    std::vector<std::string> words = AS_NOBODY;
    words.insert(words.end(), {"sh", "-c", script});
    ASSERT_EQ(run_command(words), 0) << script;
}

void give_to_player(const fs::path& path) {
    ASSERT_EQ(lchown(path.c_str(), NOBODY, NOBODY), 0) << path;
}

void set_mode(const fs::path& path, mode_t mode) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Every entry of the directory and what it holds: a file's bytes, a link's target.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink()) {
            found[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            found[name] = read_file(entry.path());
        } else {
            found[name] = "<directory>";
        }
    }
    return found;
}

// The game directory of the operator's, with an old game in it: root's, sticky like /tmp, so
// that players may put files in it but move none of the operator's.
struct SharedGame {
    ScratchDirectory scratch;
    fs::path game = scratch / "game";
    fs::path elsewhere = scratch / "elsewhere"; // a folder of root's the players cannot write

    SharedGame() {
        fs::create_directory(game);
        fs::permissions(game, fs::perms::all | fs::perms::sticky_bit);
        fs::create_directory(elsewhere);
        fs::permissions(elsewhere, fs::perms(0755));
        write_old_game(game);
    }
};

TEST(LinksOnTheWay, EveryLinkAtAnyDepthIsFollowedOnlyWhereNoPlayerCanMoveIt) {
    if (!why_not_as_nobody().empty()) {
        GTEST_SKIP() << why_not_as_nobody();
    }
    // LOCATION.DAT is the operator's link to data/LOCATION.DAT; data/ is a folder of the
    // players. What a player makes of data/ before the run:
    struct Case {
        const char* what;
        std::function<void(const SharedGame&)> prepare;
    };
    const Case cases[] = {
        {"data/ swapped for the player's link to a folder of root's",
         [](const SharedGame& g) {
             as_player("mv " + quoted(g.game / "data") + " " + quoted(g.game / "data.old") +
                       " && ln -s " + quoted(g.elsewhere) + " " + quoted(g.game / "data"));
         }},
        {"the file in data/ swapped for the player's link",
         [](const SharedGame& g) {
             as_player("rm " + quoted(g.game / "data" / "LOCATION.DAT") + " && ln -s " +
                       quoted(g.elsewhere / "LOCATION.DAT") + " " +
                       quoted(g.game / "data" / "LOCATION.DAT"));
         }},
        {"a link of the operator's, moved into data/ by the player",
         [](const SharedGame& g) {
             fs::create_symlink(g.elsewhere / "LOCATION.DAT", g.scratch / "operators-link");
             fs::rename(g.scratch / "operators-link", g.game / "data" / "moved-link");
             as_player("mv -f " + quoted(g.game / "data" / "moved-link") + " " +
                       quoted(g.game / "data" / "LOCATION.DAT"));
         }},
    };
    for (const Case& c : cases) {
        SharedGame g;
        fs::create_directory(g.game / "data");
        fs::rename(g.game / "LOCATION.DAT", g.game / "data" / "LOCATION.DAT");
        give_to_player(g.game / "data");
        give_to_player(g.game / "data" / "LOCATION.DAT");
        fs::create_symlink("data/LOCATION.DAT", g.game / "LOCATION.DAT");
        c.prepare(g);
        const auto before = contents(g.elsewhere);

        const ProgramRun run = run_newgame({.directory = g.game, .command_prefix = BOUNDED});
        SCOPED_TRACE(c.what);
        // Refused at the look at every name, before any file is written.
        expect_failure(run, C::permission_denied, LOOKED_AT_IN);
        EXPECT_EQ(contents(g.elsewhere), before);
        EXPECT_EQ(read_file(g.game / "PLAYER.IDX"), old_game().at("PLAYER.IDX").old_bytes);
    }
}

TEST(LinksOnTheWay, LinksInTheOperatorsFoldersAreFollowedAtAnyDepth) {
    SharedGame g;
    fs::permissions(g.game, fs::perms(0755));
    // LOCATION.DAT -> deep/LOCATION.DAT, deep -> elsewhere/one, whose two/ holds a link to the
    // file in three/: links in a name's middle and at its end, relative and absolute, all of
    // them root's in folders that only root can write.
    make_closed_folder(g.elsewhere / "one");
    make_closed_folder(g.elsewhere / "one" / "two");
    make_closed_folder(g.elsewhere / "three");
    fs::rename(g.game / "LOCATION.DAT", g.elsewhere / "three" / "world");
    fs::create_symlink("../../three/world", g.elsewhere / "one" / "two" / "LOCATION.DAT");
    fs::create_symlink(g.elsewhere / "one" / "two", g.elsewhere / "deep");
    fs::create_symlink("../elsewhere/deep/LOCATION.DAT", g.game / "LOCATION.DAT");

    const ProgramRun run = run_newgame({.directory = g.game, .command_prefix = BOUNDED});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(read_file(g.elsewhere / "three" / "world"), old_game().at("LOCATION.DAT").new_bytes);
    EXPECT_TRUE(fs::is_symlink(g.game / "LOCATION.DAT"));
}

// In a game directory that players can write, they can move the operator's own links: those
// are never followed there. A sticky directory keeps them from moving the operator's links
// out, not from moving others of the operator's in, so there too they are refused.
TEST(LinksOnTheWay, OperatorsLinksInADirectoryPlayersCanRearrangeAreRefused) {
    if (!why_not_as_nobody().empty()) {
        GTEST_SKIP() << why_not_as_nobody();
    }
    for (const bool sticky : {false, true}) {
        SharedGame g;
        fs::permissions(g.game,
                        fs::perms::all | (sticky ? fs::perms::sticky_bit : fs::perms::none));
        const fs::path priv = g.scratch / "priv";
        fs::create_directory(priv);
        fs::permissions(priv, fs::perms::owner_all);
        fs::rename(g.game / "LOCATION.DAT", priv / "world.dat");
        fs::rename(g.game / "BULLETIN.WAL", priv / "bulletin");
        fs::create_symlink(priv / "world.dat", g.game / "LOCATION.DAT");
        fs::create_symlink(priv / "bulletin", g.game / "BULLETIN.WAL");
        // The player swaps the two links (in a sticky directory that is refused to them).
        const std::string swap = "cd " + quoted(g.game) +
                                 " && { mv LOCATION.DAT x && mv BULLETIN.WAL LOCATION.DAT && "
                                 "mv x BULLETIN.WAL; } 2>/dev/null";
        std::vector<std::string> words = AS_NOBODY;
        words.insert(words.end(), {"sh", "-c", swap});
        const bool swapped = run_command(words) == 0;
        EXPECT_EQ(swapped, !sticky);

        const ProgramRun run = run_newgame({.directory = g.game, .command_prefix = BOUNDED});
        SCOPED_TRACE(sticky ? "sticky" : "not sticky");
        expect_failure(run, C::permission_denied, LOOKED_AT_IN);
        EXPECT_EQ(read_file(priv / "world.dat"), old_game().at("LOCATION.DAT").old_bytes);
        EXPECT_EQ(read_file(priv / "bulletin"), old_game().at("BULLETIN.WAL").old_bytes);
    }
}

// The sticky bit keeps a player from moving the operator's entries out of the game directory,
// not from moving them in: a link of root's that a player moves or links in is never followed.
TEST(LinksOnTheWay, RootsLinkThatAPlayerMovesInIsNeverFollowed) {
    if (!why_not_as_nobody().empty()) {
        GTEST_SKIP() << why_not_as_nobody();
    }
    struct Case {
        const char* what;
        std::size_t failing; // in RUN_FILES
        // Leaves root's link under the game name, as the player would; gives the file it
        // leads to.
        std::function<fs::path(const SharedGame&)> move_in;
    };
    const Case cases[] = {
        {"root's link left in a player's folder, renamed in as PLAYER.IDX", 1,
         [](const SharedGame& g) {
             const fs::path players = g.scratch / "players";
             fs::create_directory(players);
             give_to_player(players);
             write_file(g.elsewhere / "world", std::string(4764, 'w'));
             fs::create_symlink(g.elsewhere / "world", players / "link");
             fs::remove(g.game / "PLAYER.IDX"); // or a file of the player's: a name free to them
             as_player("mv -f " + quoted(players / "link") + " " + quoted(g.game / "PLAYER.IDX"));
             return g.elsewhere / "world";
         }},
        // With fs.protected_hardlinks=0 a player may link any file: root does it here.
        {"the operator's link in another game, hard-linked in as BULLETIN.WAL", 0,
         [](const SharedGame& g) {
             const fs::path other = g.scratch / "other-game";
             fs::create_directory(other);
             fs::permissions(other, fs::perms::all | fs::perms::sticky_bit);
             write_file(g.elsewhere / "other-world", std::string(4764, 'o'));
             fs::create_symlink(g.elsewhere / "other-world", other / "LOCATION.DAT");
             fs::remove(g.game / "BULLETIN.WAL");
             EXPECT_EQ(link((other / "LOCATION.DAT").c_str(), (g.game / "BULLETIN.WAL").c_str()),
                       0);
             return g.elsewhere / "other-world";
         }},
        {"root's dangling link into a folder of root's, moved in as ASCI-MAP", 3,
         [](const SharedGame& g) {
             const fs::path players = g.scratch / "players";
             fs::create_directory(players);
             give_to_player(players);
             fs::create_symlink(g.elsewhere / "made-by-the-run", players / "dangling");
             fs::remove(g.game / "ASCI-MAP");
             as_player("mv -f " + quoted(players / "dangling") + " " + quoted(g.game / "ASCI-MAP"));
             return g.elsewhere / "made-by-the-run";
         }},
    };
    for (const Case& c : cases) {
        SharedGame g;
        const fs::path target = c.move_in(g);
        const std::optional<std::string> before =
            fs::exists(target) ? std::optional<std::string>(read_file(target)) : std::nullopt;

        const ProgramRun run = run_newgame({.directory = g.game, .command_prefix = BOUNDED});
        SCOPED_TRACE(c.what);
        expect_failure(run, C::permission_denied, LOOKED_AT_IN);
        expect_stopped_ahead(g.game, c.failing, old_game());
        EXPECT_TRUE(fs::is_symlink(g.game / RUN_FILES[c.failing]));
        EXPECT_EQ(fs::exists(target) ? std::optional<std::string>(read_file(target)) : std::nullopt,
                  before);
    }
}

// A file with another name elsewhere, in a folder others can write, may be one a player
// linked there: with fs.protected_hardlinks=0 any file of root's, or a link of root's.
TEST(HardLinks, FileWithAnotherNameInAFolderOthersCanWriteIsNeverWritten) {
    struct Case {
        const char* what;
        fs::perms game_mode;
        bool link_of_a_link;
        bool refused;
    };
    const Case cases[] = {
        {"root's file, in a directory anyone can write", fs::perms::all, false, true},
        {"root's file, in a sticky directory", fs::perms::all | fs::perms::sticky_bit, false, true},
        {"a link of root's, in a directory anyone can write", fs::perms::all, true, true},
        {"a link of root's, in a sticky directory", fs::perms::all | fs::perms::sticky_bit, true,
         true},
        {"root's file, in a directory its group can write (2775)", fs::perms(02775), false, true},
        {"root's file, in a directory only its group can write (2770)", fs::perms(02770), false,
         true},
        {"a link of root's, in a directory its group can write (2775)", fs::perms(02775), true,
         true},
        {"root's file, in the operator's own directory", fs::perms(0755), false, false},
    };
    for (const Case& c : cases) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            SharedGame g;
            const fs::path secret = g.elsewhere / "secret";
            write_file(secret, "root's own file\n");
            fs::remove(g.game / RUN_FILES[failing]);
            if (c.link_of_a_link) {
                fs::create_symlink(secret, g.elsewhere / "link");
                ASSERT_EQ(
                    link((g.elsewhere / "link").c_str(), (g.game / RUN_FILES[failing]).c_str()), 0);
            } else {
                fs::create_hard_link(secret, g.game / RUN_FILES[failing]);
            }
            fs::permissions(g.game, c.game_mode);

            const ProgramRun run = run_newgame({.directory = g.game, .command_prefix = BOUNDED});
            const std::string what = std::string(c.what) + " as " + RUN_FILES[failing];
            SCOPED_TRACE(what);
            if (c.refused && c.link_of_a_link) {
                // The link is refused on the way, at the look at every name.
                expect_failure(run, C::permission_denied, LOOKED_AT_IN);
                expect_stopped_ahead(g.game, failing, old_game());
                EXPECT_EQ(read_file(secret), "root's own file\n");
            } else if (c.refused) {
                expect_failure(run, C::permission_denied, OPENED_IN.at(failing));
                expect_stopped_at(g.game, failing, old_game());
                EXPECT_EQ(read_file(secret), "root's own file\n");
            } else {
                EXPECT_EQ(run.exit_status, 0) << run.output;
                EXPECT_NE(read_file(secret), "root's own file\n");
            }
        }
    }
}

// The interpreter that COMSPEC names is refused unless no player can put another program in
// its place; a refused one stops the run where one that cannot start does, before any file.
// Root is the operator and gives files to a player; a normal user is the operator itself and
// runs every case that needs no other user.
TEST(Interpreter, ComspecThatAPlayerCouldReplaceIsNeverStarted) {
    struct Case {
        const char* what;
        // Makes the interpreter (a script that leaves a mark) and gives COMSPEC's value.
        std::function<std::string(const SharedGame&, const std::string& script)> make;
        bool needs_a_player = false; // gives a file to another user
    };
    const Case cases[] = {
        {"a relative name, found in the game directory",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.game / "command.com", script);
             if (is_root()) {
                 give_to_player(g.game / "command.com");
             }
             return std::string("command.com");
         }},
        {"a relative name with a folder",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.game / "command.com", script);
             return std::string("./command.com");
         }},
        {"root's program in a folder of a player's",
         [](const SharedGame& g, const std::string& script) {
             const fs::path folder = g.scratch / "players";
             fs::create_directory(folder);
             make_executable(folder / "interpreter", script);
             give_to_player(folder);
             return (folder / "interpreter").string();
         },
         true},
        {"root's program in a folder its group can write (2775)",
         [](const SharedGame& g, const std::string& script) {
             const fs::path folder = g.scratch / "group";
             fs::create_directory(folder);
             set_mode(folder, 02775);
             make_executable(folder / "interpreter", script);
             return (folder / "interpreter").string();
         }},
        {"root's program in a folder only its group can enter and write (2770)",
         [](const SharedGame& g, const std::string& script) {
             const fs::path folder = g.scratch / "group-only";
             fs::create_directory(folder);
             set_mode(folder, 02770);
             make_executable(folder / "interpreter", script);
             return (folder / "interpreter").string();
         }},
        {"root's program that its group may write (0775)",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.elsewhere / "interpreter", script);
             set_mode(g.elsewhere / "interpreter", 0775);
             return (g.elsewhere / "interpreter").string();
         }},
        {"root's program in a folder anyone can write, not sticky",
         [](const SharedGame& g, const std::string& script) {
             const fs::path folder = g.scratch / "open";
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::all);
             make_executable(folder / "interpreter", script);
             return (folder / "interpreter").string();
         }},
        {"a player's program in a sticky folder",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.scratch / "interpreter", script);
             give_to_player(g.scratch / "interpreter");
             return (g.scratch / "interpreter").string();
         },
         true},
        {"root's program that anyone may write",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.elsewhere / "interpreter", script);
             set_mode(g.elsewhere / "interpreter", 0777);
             return (g.elsewhere / "interpreter").string();
         }},
        {"root's program in a sticky folder, where a player could have moved it",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.scratch / "interpreter", script);
             return (g.scratch / "interpreter").string();
         }},
        {"root's program with a second name, which may be a player's hard link",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.elsewhere / "interpreter", script);
             fs::create_hard_link(g.elsewhere / "interpreter", g.scratch / "second-name");
             return (g.elsewhere / "interpreter").string();
         }},
        {"root's link in a sticky folder, where a player could have moved it",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.elsewhere / "interpreter", script);
             fs::create_symlink(g.elsewhere / "interpreter", g.scratch / "link");
             return (g.scratch / "link").string();
         }},
        {"root's program reached through a player's link",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.elsewhere / "interpreter", script);
             fs::create_symlink(g.elsewhere / "interpreter", g.scratch / "link");
             give_to_player(g.scratch / "link");
             return (g.scratch / "link").string();
         },
         true},
        {"root's program behind a folder that is a player's link",
         [](const SharedGame& g, const std::string& script) {
             make_executable(g.elsewhere / "interpreter", script);
             fs::create_symlink(g.elsewhere, g.scratch / "tools");
             give_to_player(g.scratch / "tools");
             return (g.scratch / "tools" / "interpreter").string();
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needs_a_player && !is_root()) {
            std::cout << "not run without root, which gives files to a player: " << c.what << "\n";
            continue;
        }
        SharedGame g;
        const fs::path mark = g.scratch / "started";
        write_file(g.game / "WISP1.DAT", "old wisp");
        const std::string comspec =
            c.make(g, "#!/bin/sh\necho started > " + quoted(mark) + "\nrm -f WISP*.DAT\n");
        const auto before = snapshot(g.game);

        const ProgramRun run = run_newgame({.directory = g.game,
                                            .environment = {"COMSPEC=" + comspec},
                                            .command_prefix = BOUNDED});
        SCOPED_TRACE(c.what);
        expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
        EXPECT_FALSE(fs::exists(mark));
        EXPECT_EQ(snapshot(g.game), before);
    }
}

TEST(Interpreter, ComspecInTheOperatorsFoldersIsStartedByItsNameThroughLinks) {
    SharedGame g;
    const fs::path mark = g.scratch / "started";
    make_executable(g.elsewhere / "interpreter",
                    "#!/bin/sh\necho \"$0 $*\" > " + quoted(mark) + "\n");
    fs::create_symlink(g.elsewhere, g.elsewhere / "tools");
    // /bin is a link to usr/bin on Debian: a name through the system's own links is taken.
    for (const std::string& comspec : {(g.elsewhere / "tools" / "interpreter").string(),
                                       (g.elsewhere / "interpreter").string()}) {
        fs::remove(mark);
        const ProgramRun run = run_newgame({.directory = g.game,
                                            .environment = {"COMSPEC=" + comspec},
                                            .command_prefix = BOUNDED});
        EXPECT_EQ(run.exit_status, 0) << comspec << run.output;
        EXPECT_EQ(read_file(mark), comspec + " /C DEL WISP*.DAT\n");
    }
    const ProgramRun run = run_newgame(
        {.directory = g.game, .environment = {"COMSPEC=/bin/true"}, .command_prefix = BOUNDED});
    EXPECT_EQ(run.exit_status, 0) << run.output;
}

// newgame kept in a sticky folder looks for its interpreter beside itself, where a player
// could have moved in any program of root's, or root's link to one: it is refused.
TEST(Interpreter, ShippedInterpreterInAStickyFolderIsNeverStarted) {
    const std::pair<const char*, bool> cases[] = {{"root's link to a program of root's", true},
                                                  {"root's program", false}};
    for (const auto& [what, as_link] : cases) {
        SharedGame g; // g.game is sticky and anyone may write it
        const fs::path mark = g.scratch / "started";
        make_executable(g.elsewhere / "program",
                        "#!/bin/sh\necho started > " + quoted(mark) + "\nrm -f WISP*.DAT\n");
        fs::copy_file(newgame_program(), g.game / "newgame");
        if (as_link) {
            fs::create_symlink(g.elsewhere / "program", g.game / "newgame-command");
        } else {
            fs::copy_file(g.elsewhere / "program", g.game / "newgame-command");
        }
        write_file(g.game / "WISP1.DAT", "old wisp");
        const auto before = snapshot(g.game);

        const ProgramRun run = run_newgame(
            {.directory = g.game, .command_prefix = BOUNDED, .program = g.game / "newgame"});
        SCOPED_TRACE(what);
        expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
        EXPECT_FALSE(fs::exists(mark));
        EXPECT_EQ(snapshot(g.game), before);
    }
}

bool still_running(int pid) {
    siginfo_t ended{};
    return waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0;
}

// The pid of a process that stands in the system call (by number) with the directory as its
// current directory, and whose command line starts so, or 0 when the run ends first.
int process_in_call(long call, const fs::path& dir, int run, const std::string& command = "") {
    // Looked for until the run ends, however long the machine takes to get there.
    while (still_running(run)) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream syscall(entry.path() / "syscall");
            long number = -1;
            std::error_code error;
            std::ifstream command_line(entry.path() / "cmdline");
            std::string first_word;
            std::getline(command_line, first_word, '\0');
            if (syscall >> number && number == call && first_word.starts_with(command) &&
                fs::equivalent(fs::read_symlink(entry.path() / "cwd", error), dir, error)) {
                return std::stoi(entry.path().filename().string());
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

constexpr long EXECVE = 59;
constexpr long OPENAT = 257;

// newgame started by a path through a game directory that the players can write finds its
// interpreter there, where a player can swap it: it is refused at start-up. A player who swaps
// bin/ while the run starts the interpreter (the start is held by strace) changes nothing.
TEST(Interpreter, ShippedInterpreterInAFolderPlayersCanWriteIsNeverStarted) {
    if (!has_strace() || run_command({"strace", "-o", "/dev/null", "true"}) != 0) {
        GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace refused)";
    }
    for (const bool players_can_write : {false, true}) {
        SharedGame g;
        fs::permissions(g.game, players_can_write ? fs::perms::all : fs::perms(0755));
        make_closed_folder(g.game / "bin");
        fs::copy_file(newgame_program(), g.game / "bin" / "newgame");
        fs::copy_file(newgame_command_program(), g.game / "bin" / "newgame-command");
        const fs::path mark = g.scratch / "started";
        fs::create_directory(g.scratch / "players-bin");
        make_executable(g.scratch / "players-bin" / "newgame-command",
                        "#!/bin/sh\necho started > " + quoted(mark) + "\n");
        write_file(g.game / "WISP1.DAT", "old wisp");

        StartedRun started = start_newgame(
            {.directory = g.game,
             .frozen_time = std::nullopt,
             .arguments = {"-f", "-o", "/dev/null", "-e", "trace=execve", "-e",
                           "inject=execve:delay_enter=" + HELD_CALL_MICROSECONDS, "bin/newgame"},
             .program = "strace"});
        // The start of the interpreter: newgame's child, which has newgame's command line
        // until its program is replaced.
        if (players_can_write && process_in_call(EXECVE, g.game, started.pid, "bin/newgame") != 0) {
            fs::rename(g.game / "bin", g.game / "bin.old");
            fs::rename(g.scratch / "players-bin", g.game / "bin");
        }
        const ProgramRun run = finish_run(started);
        SCOPED_TRACE(players_can_write ? "players can write" : "the operator's directory");
        EXPECT_FALSE(fs::exists(mark));
        if (players_can_write) {
            expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
            EXPECT_TRUE(fs::exists(g.game / "WISP1.DAT"));
            EXPECT_EQ(read_file(g.game / "BULLETIN.WAL"), old_game().at("BULLETIN.WAL").old_bytes);
        } else {
            EXPECT_EQ(run.exit_status, 0) << run.output;
            EXPECT_FALSE(fs::exists(g.game / "WISP1.DAT"));
        }
    }
}

// Lease breaks the test process was told of: the system signals a lease's holder (SIGIO) when
// an opening starts to break its lease. Counted by a handler, whichever thread takes it.
volatile std::sig_atomic_t lease_breaks_told = 0;
extern "C" void count_lease_break(int /*signal*/) {
    lease_breaks_told = lease_breaks_told + 1;
}

// A claim that a running game holds on a game file, for as long as the object lives. Its
// descriptor is closed in every program the test starts, so that the claim is this one's.
class Claim {
  public:
    Claim(const fs::path& path, const std::string& kind) : kind_(kind) {
        const bool read_lease = kind == "read lease";
        const bool lease = read_lease || kind == "write lease";
        if (lease) {
            struct sigaction counting {};
            counting.sa_handler = count_lease_break;
            counting.sa_flags = SA_RESTART;
            sigaction(SIGIO, &counting, nullptr);
            lease_breaks_told = 0;
        }
        // A read lease needs a descriptor open only for reading; a write lease one that is
        // the file's only opening.
        fd_ = open(path.c_str(), (read_lease ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << path;
        why_not_ = kind;
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        int result = -1;
        if (kind == "POSIX record lock") {
            result = fcntl(fd_, F_SETLK, &range);
        } else if (kind == "OFD record lock") {
            result = fcntl(fd_, F_OFD_SETLK, &range);
        } else if (kind == "flock") {
            result = flock(fd_, LOCK_EX | LOCK_NB);
        } else if (kind == "shared flock") {
            result = flock(fd_, LOCK_SH | LOCK_NB);
        } else if (lease) {
            lease_type_ = read_lease ? F_RDLCK : F_WRLCK;
            result = fcntl(fd_, F_SETLEASE, lease_type_);
        }
        if (result == 0) {
            why_not_.clear();
        } else {
            why_not_ += ": " + std::string(std::strerror(errno));
        }
    }
    ~Claim() { close(fd_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    // Empty when the claim is held, else what could not be taken and why.
    const std::string& why_not() const { return why_not_; }
    const std::string& kind() const { return kind_; }
    bool is_lease() const { return lease_type_ != F_UNLCK; }
    // The lease as it was taken, neither broken nor being broken.
    bool lease_held() const { return fcntl(fd_, F_GETLEASE) == lease_type_; }
    // The holder was told to give the lease up (SIGIO), and the system is taking it away.
    bool lease_being_broken() const {
        return lease_breaks_told > 0 && fcntl(fd_, F_GETLEASE) == F_UNLCK;
    }
    // The file's bytes, read through the claim's own descriptor: a new opening by the test
    // would itself meet a lease, and wait for it.
    std::string contents() const {
        std::string bytes;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t got = pread(fd_, buffer, sizeof buffer, at);
            if (got <= 0) {
                EXPECT_EQ(got, 0) << std::strerror(errno);
                return bytes;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
    }

  private:
    std::string kind_;
    int fd_ = -1;
    int lease_type_ = F_UNLCK;
    std::string why_not_;
};

const char* const CLAIMS[] = {"POSIX record lock", "OFD record lock", "flock",
                              "shared flock",      "write lease",     "read lease"};

// Why no lease can be taken here (fs.leases-enable off), or empty when one can.
std::string why_no_leases() {
    const std::string enabled = read_file("/proc/sys/fs/leases-enable");
    return enabled.starts_with("0") ? "leases are off here (fs.leases-enable = 0)" : "";
}
bool is_lease_kind(const std::string& kind) {
    return kind.ends_with("lease");
}

// What a run that met the claim leaves of it: a lock as it was (the run took none, or one for
// an instant only); a lease being broken, its holder told, as at any opening that meets it.
void expect_claim_after_the_run(const Claim& claim) {
    if (claim.is_lease()) {
        EXPECT_TRUE(claim.lease_being_broken()) << claim.kind();
    }
}

// Many flock locks of another program's, on files of its own, for as long as the object
// lives: taken after a claim, they stand before it in the system's list of locks, which lists
// the newest first.
class OthersFlockLocks {
  public:
    OthersFlockLocks(const fs::path& folder, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back((folder / ("other" + std::to_string(i))).string());
            write_file(names.back(), "");
        }
        // The child only opens and locks, between fork and exec. It waits for each lock: this
        // process's look below takes the last file's for an instant, and a child that gave
        // up beside it would hold none.
        pid_ = spawn({"sleep", "1000"}, [&names] {
            for (const std::string& name : names) {
                const int fd = open(name.c_str(), O_RDONLY);
                int locked = -1;
                do {
                    locked = fd < 0 ? -1 : flock(fd, LOCK_SH);
                } while (locked != 0 && fd >= 0 && errno == EINTR);
                if (locked != 0) {
                    _exit(1);
                }
            }
        });
        // Held once the last one is: this process's exclusive attempt fails beside it.
        const int last = open(names.back().c_str(), O_RDONLY | O_CLOEXEC);
        for (int tries = 0; tries < 6000 && !held_ && last >= 0; ++tries) {
            held_ = flock(last, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (!held_) {
                flock(last, LOCK_UN);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        close(last);
    }
    ~OthersFlockLocks() {
        kill(pid_, SIGKILL);
        wait_for(pid_);
    }
    OthersFlockLocks(const OthersFlockLocks&) = delete;
    OthersFlockLocks& operator=(const OthersFlockLocks&) = delete;
    bool held() const { return held_; }

  private:
    int pid_ = -1;
    bool held_ = false;
};

constexpr int OTHER_LOCKS = 150;

// Every claim is seen on the run's own descriptor, whatever else the machine's programs hold:
// here behind 150 flock locks of another program's. A lease is broken as any opening would
// break it: its holder is told, and the run stops.
TEST(Claims, AnotherProgramsLockOrLeaseOnAGameFileIsPermissionDeniedBeforeItChanges) {
    for (const char* kind : CLAIMS) {
        if (is_lease_kind(kind) && !why_no_leases().empty()) {
            continue; // the test skips below, saying why
        }
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            SharedGame g;
            std::optional<Claim> claim;
            claim.emplace(g.game / RUN_FILES[failing], kind);
            ASSERT_EQ(claim->why_not(), "");
            const OthersFlockLocks others(g.scratch.path(), OTHER_LOCKS);
            ASSERT_TRUE(others.held());
            const ProgramRun run = run_newgame({.directory = g.game, .command_prefix = BOUNDED});
            SCOPED_TRACE(std::string(kind) + " on " + RUN_FILES[failing]);
            expect_failure(run, C::permission_denied, OPENED_IN.at(failing));
            EXPECT_EQ(claim->contents(), old_game().at(RUN_FILES[failing]).old_bytes);
            expect_claim_after_the_run(*claim);
            claim.reset(); // a lease being broken would hold up the test's own openings
            expect_stopped_at(g.game, failing, old_game());
        }
    }
    if (!why_no_leases().empty()) {
        GTEST_SKIP() << "the locks are seen; " << why_no_leases();
    }
}

// The run's openings of LOCATION.DAT when it may only be read: for reading and writing, then
// for writing only are refused, and the opening for reading only meets no read lease, which
// stays unbroken; the first record write fails. The run is root's as a user that may only
// read the file, or the test's own user's with the file's write bits off.
TEST(Claims, ReadLeaseIsNotBrokenByAnOpeningForReadingOnly) {
    if (!why_no_leases().empty()) {
        GTEST_SKIP() << why_no_leases();
    }
    SharedGame g;
    std::vector<std::string> prefix = BOUNDED;
    if (is_root()) {
        if (!why_not_as_nobody().empty()) {
            GTEST_SKIP() << why_not_as_nobody();
        }
        for (const char* name : RUN_FILES) {
            give_to_player(g.game / name);
        }
        ASSERT_EQ(lchown((g.game / "LOCATION.DAT").c_str(), 0, 0), 0);
        set_mode(g.game / "LOCATION.DAT", 0644);
        prefix.insert(prefix.end(), AS_NOBODY.begin(), AS_NOBODY.end());
    } else {
        set_mode(g.game / "LOCATION.DAT", 0444);
    }
    const Claim lease(g.game / "LOCATION.DAT", "read lease");
    ASSERT_EQ(lease.why_not(), "");
    const ProgramRun run = run_newgame({.directory = g.game, .command_prefix = prefix});
    expect_failure(run, C::path_file_access_error, "furnish_rooms.cpp");
    EXPECT_TRUE(lease.lease_held());
    EXPECT_EQ(lease_breaks_told, 0);
    EXPECT_EQ(lease.contents(), old_game().at("LOCATION.DAT").old_bytes);
    EXPECT_EQ(read_file(g.game / "PLAYER.IDX"), old_game().at("PLAYER.IDX").new_bytes);
}

// Where the system cannot try the whole file's lock, nothing is seen and the run goes on: a
// file system without flock, a read-only opening on NFS, no lock server. Each answer is given
// to every attempt on LOCATION.DAT, which another program holds a flock lock on.
TEST(Claims, WholeFileLockThatCannotBeTriedIsNotSeenAndTheRunGoesOn) {
    if (!has_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    for (const char* answer : {"EBADF", "ENOLCK", "EOPNOTSUPP", "EINVAL"}) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        const Claim claim(dir / "LOCATION.DAT", "flock");
        ASSERT_EQ(claim.why_not(), "");
        const ProgramRun run = run_newgame(
            {.directory = dir.path(),
             .command_prefix = BOUNDED,
             .arguments = {"-o", "/dev/null", "-P", "LOCATION.DAT", "-e", "trace=flock", "-e",
                           std::string("inject=flock:error=") + answer, newgame_program().string()},
             .program = "strace"});
        SCOPED_TRACE(answer);
        EXPECT_EQ(run.exit_status, 0) << run.output;
        EXPECT_EQ(game_files(dir.path()), good_files());
    }
}

// A game directory on a medium of its own, mounted in the test process's mount namespace, for
// as long as the object lives. The file systems differ in where a file's locks are kept:
// overlayfs keeps them on its own file, btrfs shows each subvolume a device of its own.
class GameOnMedium {
  public:
    explicit GameOnMedium(const std::string& medium) {
        why_not_ = why_no_private_mounts();
        if (!why_not_.empty()) {
            return;
        }
        fs::create_directory(game_);
        std::vector<std::vector<std::string>> steps;
        if (medium == "tmpfs") {
            steps = {{"mount", "-t", "tmpfs", "-o", "size=4M,mode=0755", "tmpfs", game_.string()}};
        } else if (medium == "overlayfs") {
            for (const char* layer : {"lower", "upper", "work"}) {
                fs::create_directory(scratch_ / layer);
            }
            write_old_game(scratch_ / "lower"); // the files come from the lower layer
            steps = {{"mount", "-t", "overlay", "overlay", "-o",
                      "lowerdir=" + (scratch_ / "lower").string() +
                          ",upperdir=" + (scratch_ / "upper").string() +
                          ",workdir=" + (scratch_ / "work").string(),
                      game_.string()}};
        } else if (medium == "btrfs") {
            const std::string image = (scratch_ / "btrfs.img").string();
            steps = {{"truncate", "-s", "128M", image},
                     {"mkfs.btrfs", "-q", image},
                     {"mount", "-o", "loop", image, game_.string()}};
        }
        for (const std::vector<std::string>& step : steps) {
            if (command_output({"sh", "-c", "command -v " + step.front()}).empty()) {
                why_not_ = step.front() + " is not installed";
                return;
            }
            std::vector<std::string> quiet = {"sh", "-c", "\"$@\" >/dev/null 2>&1", "sh"};
            quiet.insert(quiet.end(), step.begin(), step.end());
            if (run_command(quiet) != 0) {
                why_not_ = "cannot make a " + medium + " here (" + step.front() + " failed)";
                return;
            }
        }
        mounted_ = true;
        fs::permissions(game_, fs::perms(0755));
        if (medium != "overlayfs") {
            write_old_game(game_);
        }
    }
    ~GameOnMedium() {
        if (mounted_) {
            umount2(game_.c_str(), MNT_DETACH);
        }
    }
    GameOnMedium(const GameOnMedium&) = delete;
    GameOnMedium& operator=(const GameOnMedium&) = delete;

    const std::string& why_not() const { return why_not_; }
    const fs::path& game() const { return game_; }

  private:
    ScratchDirectory scratch_{Openness::operators_own};
    fs::path game_ = scratch_ / "game";
    bool mounted_ = false;
    std::string why_not_;
};

// Claims are found on every file system, btrfs among them, each on the run's own descriptor.
TEST(Claims, FoundOnEveryFileSystem) {
    if (!is_root()) {
        GTEST_SKIP() << "needs root to mount the file systems";
    }
    for (const char* medium : {"tmpfs", "overlayfs", "btrfs"}) {
        for (const char* kind : CLAIMS) {
            if (is_lease_kind(kind) && !why_no_leases().empty()) {
                continue;
            }
            const GameOnMedium m(medium);
            if (!m.why_not().empty()) {
                GTEST_SKIP() << m.why_not();
            }
            const fs::path world = m.game() / "LOCATION.DAT";
            const std::string old_world = read_file(world);
            const Claim claim(world, kind);
            SCOPED_TRACE(std::string(kind) + " on " + medium);
            if (!claim.why_not().empty()) {
                ADD_FAILURE() << claim.why_not();
                continue;
            }
            const ProgramRun run = run_newgame({.directory = m.game(), .command_prefix = BOUNDED});
            expect_failure(run, C::permission_denied, "run_new_game.cpp");
            EXPECT_EQ(claim.contents(), old_world);
            expect_claim_after_the_run(claim);
        }
    }
}

// The system's list of every lock is never read: however many locks others hold, a run costs
// the same and makes its whole game.
TEST(Claims, TheSystemsListOfLocksIsNeverRead) {
    if (!has_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    ScratchDirectory dir;
    const int held = open((dir / "flood").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    constexpr int FLOOD = 3000;
    for (int i = 0; i < FLOOD; ++i) {
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 2 * i;
        range.l_len = 1;
        ASSERT_EQ(fcntl(held, F_SETLK, &range), 0) << i;
    }
    const OthersFlockLocks others(dir.path(), OTHER_LOCKS);
    ASSERT_TRUE(others.held());
    const fs::path game = make_closed_folder(dir / "game");
    write_same_size_old_game(game);
    const fs::path trace = dir / "trace";
    const ProgramRun run = run_newgame(
        {.directory = game,
         .command_prefix = BOUNDED,
         .arguments = {"-f", "-o", trace.string(), "-e", "trace=%file", newgame_program().string()},
         .program = "strace"});
    close(held);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(game_files(game), good_files());
    const std::string calls = read_file(trace);
    EXPECT_NE(calls.find("LOCATION.DAT"), std::string::npos); // the trace shows the names
    EXPECT_EQ(calls.find("/proc/locks"), std::string::npos);
}

// strace holds the opening of the name (HELD_CALL_MICROSECONDS), while the test changes what stands
// there; `change` gets the pid of newgame standing in the call.
ProgramRun run_with_opening_held(const fs::path& dir, const char* name,
                                 const std::function<void()>& change) {
    StartedRun started = start_newgame(
        {.directory = dir,
         .frozen_time = std::nullopt,
         .arguments = {"-o", "/dev/null", "-P", name, "-e", "trace=openat", "-e",
                       "inject=openat:delay_enter=" + HELD_CALL_MICROSECONDS + ":when=1",
                       newgame_program().string()},
         .program = "strace"});
    const bool held = process_in_call(OPENAT, dir, started.pid) != 0;
    EXPECT_TRUE(held);
    if (held) {
        change();
    }
    return finish_run(started);
}

// What the name was looked at as is not what the opening meets: a FIFO swapped in is no
// regular file, and a lease taken meanwhile is another program's claim.
TEST(Claims, WhatAppearsBetweenTheLookAndTheOpeningIsSortedAsItIs) {
    if (!is_root() || !has_strace()) {
        GTEST_SKIP() << "needs root and strace";
    }
    {
        SharedGame g;
        const ProgramRun run = run_with_opening_held(g.game, "BULLETIN.WAL", [&] {
            fs::rename(g.game / "BULLETIN.WAL", g.scratch / "wall");
            ASSERT_EQ(mkfifo((g.game / "BULLETIN.WAL").c_str(), 0666), 0);
        });
        expect_failure(run, C::path_file_access_error, "bulletin_wall.cpp");
        EXPECT_EQ(fs::symlink_status(g.game / "BULLETIN.WAL").type(), fs::file_type::fifo);
    }
    {
        SharedGame g;
        std::optional<Claim> lease;
        const ProgramRun run = run_with_opening_held(
            g.game, "LOCATION.DAT", [&] { lease.emplace(g.game / "LOCATION.DAT", "read lease"); });
        expect_failure(run, C::permission_denied, "run_new_game.cpp");
        EXPECT_EQ(read_file(g.game / "LOCATION.DAT"), old_game().at("LOCATION.DAT").old_bytes);
        EXPECT_TRUE(lease.has_value());
    }
}

constexpr long PWRITE64 = 18;

// The lock taken for an instant to look for another program's flock is given up before the
// run writes the file: while the run stands in its first write of LOCATION.DAT (held by
// strace), another program takes the whole file's lock at once.
TEST(Claims, WholeFileLockOfTheLookIsGivenUpBeforeTheFileIsWritten) {
    if (!is_root() || !has_strace()) {
        GTEST_SKIP() << "needs root and strace";
    }
    SharedGame g;
    StartedRun started = start_newgame(
        {.directory = g.game,
         .frozen_time = std::nullopt,
         .arguments = {"-o", "/dev/null", "-P", "LOCATION.DAT", "-e", "trace=pwrite64", "-e",
                       "inject=pwrite64:delay_enter=" + HELD_CALL_MICROSECONDS + ":when=1",
                       newgame_program().string()},
         .program = "strace"});
    const bool held = process_in_call(PWRITE64, g.game, started.pid) != 0;
    bool taken = false;
    if (held) {
        const int fd = open((g.game / "LOCATION.DAT").c_str(), O_RDONLY | O_CLOEXEC);
        taken = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
    }
    const ProgramRun run = finish_run(started);
    EXPECT_TRUE(held);
    EXPECT_TRUE(taken);
    EXPECT_EQ(run.exit_status, 0) << run.output;
}

// A file system that a player's program answers for (FUSE, where user_allow_other lets the
// player open it to root) can leave whatever looks into it waiting for ever: one at a game
// name, or holding the game directory, is refused before anything looks at the game.
// The run in the directory, with the file system's connection ended if the run still waits
// after a while (a bound, not a measure: a run takes milliseconds), so that a run that waits
// on it, and its interpreter, end and fail the test instead of holding it.
ProgramRun run_beside(SilentFuseMount& silent, const fs::path& dir) {
    StartedRun started = start_newgame({.directory = dir});
    for (int waited = 0; waited < 3000 && still_running(started.pid); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    silent.end_connection();
    return finish_run(started);
}

TEST(FileSystems, AnotherUsersFileSystemThatNeverAnswersIsRefusedBeforeItIsLookedAt) {
    for (const char* name : RUN_FILES) {
        SharedGame g;
        write_file(g.game / "WISP1.DAT", "old wisp");
        SilentFuseMount silent(g.game / name);
        if (!silent.mounted()) {
            GTEST_SKIP() << silent.why_not();
        }
        const ProgramRun run = run_beside(silent, g.game);
        SCOPED_TRACE(std::string("a player's file system at ") + name);
        expect_failure(run, C::permission_denied, "run_new_game.cpp", "");
        for (const char* each : RUN_FILES) {
            EXPECT_EQ(read_file(g.game / each), old_game().at(each).old_bytes) << each;
        }
        EXPECT_TRUE(fs::exists(g.game / "WISP1.DAT"));
    }
    SharedGame g;
    const fs::path game = g.scratch / "players-game";
    fs::create_directory(game);
    SilentFuseMount silent(game);
    if (!silent.mounted()) {
        GTEST_SKIP() << silent.why_not();
    }
    SCOPED_TRACE("the game directory a player's file system");
    expect_failure(run_beside(silent, game), C::permission_denied, "run_new_game.cpp", "");
}

// newgame at a stack limit of this many KiB, the stack's start not moved at random, with no
// environment but what it needs: the same stack for every run.
ProgramRun run_with_stack(const fs::path& dir, int kib) {
    return run_newgame(
        {.directory = dir,
         .frozen_time = std::nullopt,
         .command_prefix = {"env", "-i", "PATH=/usr/bin:/bin", "COMSPEC=/bin/true", "setarch", "-R",
                            "prlimit", "--stack=" + std::to_string(kib * 1024)}});
}

// Names are walked with buffers outside the stack: every file reached through links, in
// folders and from folders of links, needs no more stack than a plain run.
TEST(SmallStack, OpeningsThroughLinksNeedNoMoreStackThanAPlainRun) {
    if (run_command({"setarch", "-R", "true"}) != 0) {
        GTEST_SKIP() << "setarch -R does not work here";
    }
    int enough = 4; // KiB: the smallest limit at which a plain run succeeds
    for (;; ++enough) {
        ASSERT_LT(enough, 1024) << "no stack limit lets the run succeed";
        ScratchDirectory dir;
        if (run_with_stack(dir.path(), enough).exit_status == 0) {
            break;
        }
    }
    SharedGame g;
    fs::permissions(g.game, fs::perms(0755));
    make_closed_folder(g.elsewhere / "a");
    make_closed_folder(g.elsewhere / "a" / "b");
    fs::create_symlink(g.elsewhere / "a", g.elsewhere / "to-a");
    for (const char* name : RUN_FILES) {
        fs::rename(g.game / name, g.elsewhere / "a" / "b" / name);
        fs::create_symlink(std::string("b/") + name,
                           g.elsewhere / "a" / (std::string(name) + ".link"));
        fs::create_symlink(g.elsewhere / "to-a" / (std::string(name) + ".link"), g.game / name);
    }
    const ProgramRun run = run_with_stack(g.game, enough);
    EXPECT_EQ(run.exit_status, 0) << "at " << enough << " KiB: signal " << run.end_signal;
    // The clock runs: the world is a new one, of the old one's length.
    const std::string world = read_file(g.elsewhere / "a" / "b" / "LOCATION.DAT");
    EXPECT_EQ(world.size(), old_game().at("LOCATION.DAT").old_bytes.size());
    EXPECT_NE(world, old_game().at("LOCATION.DAT").old_bytes);
    EXPECT_EQ(read_file(g.elsewhere / "a" / "b" / "PLAYER.IDX"), good_files().at("PLAYER.IDX"));
}

// Another regular file swapped in between the look and the opening: a second name of a file
// elsewhere (a player's hard link of root's file, say), which the look would have refused.
// The opening meets another file than the one looked at; the run looks again and refuses it,
// and the file behind the second name keeps every byte. strace traces a normal user's runs
// too; a run that cannot be traced is skipped.
TEST(LookThenOpen, RegularFileSwappedInBetweenIsLookedAtAgain) {
    if (!has_strace() || run_command({"strace", "-o", "/dev/null", "true"}) != 0) {
        GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace refused)";
    }
    // A text file and the world, each opened its own way. The clock runs here, so the files
    // before the stopped one are new but not any one run's: the later ones keep their bytes.
    for (const std::size_t failing : {std::size_t{0}, std::size_t{2}}) {
        const char* name = RUN_FILES[failing];
        SCOPED_TRACE(name);
        SharedGame g;
        const fs::path secret = g.elsewhere / "secret";
        write_file(secret, "the operator's own file\n");
        const ProgramRun run = run_with_opening_held(g.game, name, [&] {
            fs::rename(g.game / name, g.scratch / "moved-away");
            fs::create_hard_link(secret, g.game / name);
        });
        expect_failure(run, C::permission_denied, OPENED_IN.at(failing));
        EXPECT_EQ(read_file(secret), "the operator's own file\n");
        EXPECT_EQ(read_file(g.scratch / "moved-away"), old_game().at(name).old_bytes);
        for (std::size_t later = failing + 1; later < RUN_FILES.size(); ++later) {
            EXPECT_TRUE(read_file(g.game / RUN_FILES[later]) ==
                        old_game().at(RUN_FILES[later]).old_bytes)
                << RUN_FILES[later] << " was changed";
        }
    }
}

} // namespace
} // namespace newgame::testing
