// Root's runs on a machine whose table of mounts is as long as a real server's: what a player
// mounts is found wherever in the table it stands, by the mount's number, before anything in
// it is looked at; and the folder the operator named is walked again. The mounts are made in
// the test process's own mount namespace, the player's mount after all the others; the
// player's file system is the tests' own (newgame_player_fs), or one that never answers.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "mounts.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;
using C = FailureCode;

// Tables shorter and longer than a page, as a small and a busy server have them.
constexpr int PADDINGS[] = {60, 3000};

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Root's own files, which no run in a player's folder may touch: an old game, mode 0600, in a
// folder only root can enter.
struct RootsFiles {
    fs::path folder;
    explicit RootsFiles(const fs::path& at) : folder(at) {
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms(0700));
        write_old_game(folder);
        write_file(folder / "WISP1.DAT", "root's wisp");
        for (const char* name : RUN_FILES) {
            fs::permissions(folder / name, fs::perms(0600));
        }
    }
    void expect_unchanged() const {
        for (const char* name : RUN_FILES) {
            EXPECT_EQ(read_file(folder / name), old_game().at(name).old_bytes) << name;
        }
        EXPECT_EQ(read_file(folder / "WISP1.DAT"), "root's wisp");
    }
};

// A player's folder whose game names are links to root's files, and an old WISP file.
fs::path players_folder_of_links(const fs::path& at, const RootsFiles& roots) {
    fs::create_directory(at);
    for (const char* name : RUN_FILES) {
        fs::create_symlink(roots.folder / name, at / name);
        EXPECT_EQ(lchown((at / name).c_str(), NOBODY, NOBODY), 0);
    }
    write_file(at / "WISP1.DAT", "player's wisp");
    EXPECT_EQ(lchown((at / "WISP1.DAT").c_str(), NOBODY, NOBODY), 0);
    EXPECT_EQ(chown(at.c_str(), NOBODY, NOBODY), 0);
    return at;
}

bool still_running(int pid) {
    siginfo_t ended{};
    return waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0;
}

// The run, and whether it ended by itself: a run that waits on a file system is let go after
// a bound (not a measure: a run takes milliseconds) by the end of what it waits on.
struct BoundedRun {
    ProgramRun run;
    bool ended_by_itself = false;
};
BoundedRun run_bounded(const RunOptions& options, SilentFuseMount* silent = nullptr) {
    StartedRun started = start_newgame(options);
    for (int waited = 0; waited < 3000 && still_running(started.pid); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool ended = !still_running(started.pid);
    if (silent != nullptr) {
        silent->end_connection();
    }
    if (!ended) {
        kill(started.pid, SIGKILL);
    }
    return BoundedRun{finish_run(started), ended};
}

// A run in the folder, which holds an old wisp: a whole game, and nothing else left there.
void expect_whole_game(const fs::path& dir, RunOptions options = {}) {
    write_file(dir / "WISP1.DAT", "old wisp");
    options.directory = dir;
    expect_good_run(run_newgame(options), dir);
    EXPECT_EQ(game_files(dir), good_files());
}

TEST(MountTable, NormalRunBesideThousandsOfMountsMakesAWholeGame) {
    for (const int padding : PADDINGS) {
        SCOPED_TRACE(std::to_string(padding) + " mounts");
        const PaddingMounts others(padding);
        if (!others.mounted()) {
            GTEST_SKIP() << others.why_not();
        }
        ScratchDirectory plain;
        expect_whole_game(plain.path());
        // A game on a file system of root's, mounted after all the others: its line is the
        // table's last.
        TmpfsDirectory own(256);
        ASSERT_TRUE(own.mounted()) << own.why_not();
        expect_whole_game(own.path());
    }
}

// Without /proc there is no table to read, which no player can bring about: a game on a file
// system of its own, whose mount would be looked up, is made all the same.
TEST(MountTable, WithoutATableAtAllTheRunGoesOn) {
    TmpfsDirectory own(256);
    if (!own.mounted()) {
        GTEST_SKIP() << own.why_not();
    }
    ASSERT_EQ(mount("none", "/proc", "tmpfs", MS_RDONLY, "size=4k"), 0) << std::strerror(errno);
    struct ProcBack {
        ~ProcBack() { umount2("/proc", MNT_DETACH); }
    } proc_back;
    ASSERT_FALSE(fs::exists("/proc/self/mountinfo"));
    // Without libfaketime, which a sanitizer's runtime will not have loaded first: the world
    // is the clock's, its size a whole world's.
    write_file(own / "WISP1.DAT", "old wisp");
    expect_good_run(run_newgame({.directory = own.path(), .frozen_time = std::nullopt}),
                    own.path());
    EXPECT_EQ(read_file(own / "LOCATION.DAT").size(), WORLD_BYTES);
}

// The player's FUSE file system over the game folder shows the player's links to root's
// files as root's, in a folder of root's: nothing in it is looked at.
TEST(MountTable, PlayersFileSystemOverTheGameFolderIsRefusedWhereverItsLineStands) {
    if (const std::string why = why_no_player_file_system(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const int padding : PADDINGS) {
        SCOPED_TRACE(std::to_string(padding) + " mounts before the player's");
        const PaddingMounts others(padding);
        ASSERT_TRUE(others.mounted()) << others.why_not();
        ScratchDirectory scratch;
        const RootsFiles roots(scratch / "roots");
        const fs::path players = players_folder_of_links(scratch / "players", roots);
        const fs::path game = scratch / "game";
        fs::create_directory(game);
        const PlayerFileSystem mounted(players, game, {"--as-root"});
        ASSERT_TRUE(mounted.mounted()) << mounted.why_not();
        const BoundedRun bounded = run_bounded({.directory = game});
        EXPECT_TRUE(bounded.ended_by_itself);
        expect_failure(bounded.run, C::permission_denied, "run_new_game.cpp", "");
        roots.expect_unchanged();
        EXPECT_EQ(read_file(players / "WISP1.DAT"), "player's wisp");
    }
}

// Root's own link, in root's closed game folder, leads into a folder where the player's file
// system shows its links to root's files as root's: the link is followed, the file system is
// not entered, and the run stops at the look at the names ahead, before any file is written.
TEST(MountTable, GameFileThatRootsLinkLeadsIntoAPlayersFileSystemIsNeverWritten) {
    if (const std::string why = why_no_player_file_system(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const PaddingMounts others(PADDINGS[1]);
    ASSERT_TRUE(others.mounted()) << others.why_not();
    ScratchDirectory scratch;
    const RootsFiles roots(scratch / "roots");
    const fs::path players = players_folder_of_links(scratch / "players", roots);
    const fs::path shown = scratch / "shown";
    fs::create_directory(shown);
    const PlayerFileSystem mounted(players, shown, {"--as-root"});
    ASSERT_TRUE(mounted.mounted()) << mounted.why_not();
    const fs::path game = make_closed_folder(scratch / "game");
    write_old_game(game);
    fs::remove(game / "BULLETIN.WAL");
    fs::create_symlink(shown / "BULLETIN.WAL", game / "BULLETIN.WAL");
    const BoundedRun bounded = run_bounded({.directory = game});
    EXPECT_TRUE(bounded.ended_by_itself);
    expect_failure(bounded.run, C::permission_denied, LOOKED_AT_IN);
    roots.expect_unchanged();
    for (const char* name : {"PLAYER.IDX", "LOCATION.DAT", "ASCI-MAP"}) {
        EXPECT_EQ(read_file(game / name), old_game().at(name).old_bytes) << name;
    }
}

// The player's file system takes itself out of the tree at root's first look, the cd into the
// game folder: the working folder is then in a mount that the table no longer lists.
TEST(MountTable, FileSystemThatLeavesTheTableWhenRootEntersIsRefused) {
    if (const std::string why = why_no_player_file_system(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const PaddingMounts others(PADDINGS[1]);
    ASSERT_TRUE(others.mounted()) << others.why_not();
    // With PWD the name no longer leads to the working folder either; without it, only the
    // mount's number tells.
    for (const bool with_pwd : {true, false}) {
        SCOPED_TRACE(with_pwd ? "PWD set by the cd" : "no PWD");
        ScratchDirectory scratch;
        const RootsFiles roots(scratch / "roots");
        const fs::path players = players_folder_of_links(scratch / "players", roots);
        const fs::path game = scratch / "game";
        fs::create_directory(game);
        const PlayerFileSystem mounted(players, game, {"--as-root", "--detach-at-root"});
        ASSERT_TRUE(mounted.mounted()) << mounted.why_not();
        RunOptions options{.directory = game};
        if (with_pwd) {
            options.environment = {"PWD=" + game.string()};
        } else {
            options.unset_environment = {"PWD"};
        }
        const BoundedRun bounded = run_bounded(options);
        EXPECT_TRUE(bounded.ended_by_itself);
        expect_failure(bounded.run, C::permission_denied, "run_new_game.cpp", "");
        roots.expect_unchanged();
        EXPECT_TRUE(mount_line_at(game).empty()) << "the file system did not leave the table";
    }
}

// COMSPEC in a player's file system that shows the player's program as root's, named
// directly or through root's link in a closed folder: the program is never started.
TEST(MountTable, InterpreterInAPlayersFileSystemIsNeverStarted) {
    if (const std::string why = why_no_player_file_system(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const PaddingMounts others(PADDINGS[1]);
    ASSERT_TRUE(others.mounted()) << others.why_not();
    ScratchDirectory scratch;
    const fs::path mark = scratch / "player's program ran";
    const fs::path players = scratch / "players";
    fs::create_directory(players);
    make_executable(players / "sh", "#!/bin/sh\ntouch " + quoted(mark) + "\n");
    ASSERT_EQ(lchown((players / "sh").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown(players.c_str(), NOBODY, NOBODY), 0);
    const fs::path tools = scratch / "tools";
    fs::create_directory(tools);
    fs::permissions(tools, fs::perms(0755));
    const fs::path closed = make_closed_folder(scratch / "closed");
    fs::create_symlink(tools / "sh", closed / "sh");
    const PlayerFileSystem mounted(players, tools, {"--as-root"});
    ASSERT_TRUE(mounted.mounted()) << mounted.why_not();
    for (const fs::path& comspec : {tools / "sh", closed / "sh"}) {
        SCOPED_TRACE(comspec);
        ScratchDirectory game;
        write_old_game(game.path());
        write_file(game / "WISP1.DAT", "old wisp");
        const BoundedRun bounded =
            run_bounded({.directory = game.path(), .environment = {"COMSPEC=" + comspec.string()}});
        EXPECT_TRUE(bounded.ended_by_itself);
        expect_failure(bounded.run, C::illegal_function_call, "run_new_game.cpp", "");
        for (const char* name : RUN_FILES) {
            EXPECT_EQ(read_file(game / name), old_game().at(name).old_bytes) << name;
        }
        EXPECT_TRUE(fs::exists(game / "WISP1.DAT"));
        EXPECT_FALSE(fs::exists(mark));
    }
}

// A file system that never answers, its line far past the table's first page: at a game name
// and as the interpreter's folder it is refused, and nothing waits on it.
TEST(MountTable, FileSystemThatNeverAnswersIsRefusedWithoutAWait) {
    const PaddingMounts others(PADDINGS[1]);
    if (!others.mounted()) {
        GTEST_SKIP() << others.why_not();
    }
    {
        ScratchDirectory game;
        write_old_game(game.path());
        SilentFuseMount silent(game / "LOCATION.DAT");
        if (!silent.mounted()) {
            GTEST_SKIP() << silent.why_not();
        }
        SCOPED_TRACE("at LOCATION.DAT");
        const BoundedRun bounded = run_bounded({.directory = game.path()}, &silent);
        EXPECT_TRUE(bounded.ended_by_itself);
        expect_failure(bounded.run, C::permission_denied, "run_new_game.cpp", "");
    }
    {
        ScratchDirectory scratch;
        const fs::path tools = scratch / "tools";
        fs::create_directory(tools);
        SilentFuseMount silent(tools, true);
        ASSERT_TRUE(silent.mounted()) << silent.why_not();
        ScratchDirectory game;
        write_old_game(game.path());
        SCOPED_TRACE("as the interpreter's folder");
        const BoundedRun bounded = run_bounded(
            {.directory = game.path(), .environment = {"COMSPEC=" + (tools / "sh").string()}},
            &silent);
        EXPECT_TRUE(bounded.ended_by_itself);
        expect_failure(bounded.run, C::illegal_function_call, "run_new_game.cpp", "");
        for (const char* name : RUN_FILES) {
            EXPECT_EQ(read_file(game / name), old_game().at(name).old_bytes) << name;
        }
    }
}

// The game folder in a parent that the players may write (root:players 2775, the players
// here nobody's group), and root's folder of another game beside it.
struct PlayersParent {
    ScratchDirectory scratch;
    fs::path parent = scratch / "games";
    fs::path hunt = parent / "hunt";
    fs::path roots = scratch / "roots";

    PlayersParent() {
        fs::create_directory(parent);
        if (is_root()) {
            EXPECT_EQ(chown(parent.c_str(), 0, NOBODY), 0);
        }
        EXPECT_EQ(chmod(parent.c_str(), 02775), 0);
        fs::create_directory(roots);
        fs::permissions(roots, fs::perms(0700));
        write_old_game(roots);
        write_file(roots / "WISP1.DAT", "root's wisp");
    }
    void expect_roots_unchanged() const {
        for (const char* name : RUN_FILES) {
            EXPECT_EQ(read_file(roots / name), old_game().at(name).old_bytes) << name;
        }
        EXPECT_TRUE(fs::exists(roots / "WISP1.DAT"));
    }
};

// The player renamed the game folder away and put a link to root's folder in its place before
// the operator's cd (the cron line's "cd /srv/games/hunt && newgame"): the shell followed it.
TEST(NamedFolder, GameFolderSwappedForALinkBeforeTheCdIsRefused) {
    if (!is_root()) {
        GTEST_SKIP() << "needs root to give a link to a player";
    }
    struct Case {
        const char* what;
        uid_t link_owner;
    };
    for (const Case& c : {Case{"the player's link", NOBODY}, Case{"root's link moved in", 0}}) {
        SCOPED_TRACE(c.what);
        PlayersParent p;
        fs::create_symlink(p.roots, p.hunt);
        ASSERT_EQ(lchown(p.hunt.c_str(), c.link_owner, c.link_owner), 0);
        const ProgramRun run =
            run_newgame({.directory = p.hunt, .environment = {"PWD=" + p.hunt.string()}});
        expect_failure(run, C::permission_denied, "run_new_game.cpp", "");
        p.expect_roots_unchanged();
    }
}

// The player swapped the link back after the cd: the name leads to the players' folder, not
// to the working folder, root's.
TEST(NamedFolder, NameThatNoLongerLeadsToTheWorkingFolderIsRefused) {
    PlayersParent p;
    fs::create_directory(p.hunt);
    const ProgramRun run =
        run_newgame({.directory = p.roots, .environment = {"PWD=" + p.hunt.string()}});
    expect_failure(run, C::permission_denied, "run_new_game.cpp", "");
    p.expect_roots_unchanged();
}

// Through root's link in a closed folder, as the shell followed it, the game is made; a PWD
// that is unset, relative or not canonical tells nothing and is not walked.
TEST(NamedFolder, NamesTheShellCouldHaveGivenAreWalkedOthersAreNot) {
    struct Case {
        const char* what;
        std::function<std::string(const fs::path& scratch, const fs::path& game)> pwd;
    };
    const Case cases[] = {
        {"through root's link in a closed folder",
         [](const fs::path& scratch, const fs::path& game) {
             const fs::path closed = make_closed_folder(scratch / "closed");
             fs::create_symlink(game, closed / "hunt");
             return "PWD=" + (closed / "hunt").string();
         }},
        {"the game folder itself",
         [](const fs::path&, const fs::path& game) { return "PWD=" + game.string(); }},
        {"relative",
         [](const fs::path&, const fs::path&) { return std::string("PWD=games/hunt"); }},
        {"with ..",
         [](const fs::path& scratch, const fs::path&) {
             return "PWD=" + (scratch / "games" / ".." / "games").string();
         }},
        {"with an empty component",
         [](const fs::path& scratch, const fs::path&) {
             return "PWD=" + scratch.string() + "//games";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        const fs::path game = scratch / "game";
        fs::create_directory(game);
        fs::create_directory(scratch / "games");
        expect_whole_game(game, {.environment = {c.pwd(scratch.path(), game)}});
    }
    ScratchDirectory game;
    expect_whole_game(game.path(), {.unset_environment = {"PWD"}});
}

} // namespace
} // namespace newgame::testing
