// Faults made to happen for real to the built program: full and read-only media, files it
// may not write, missing directories, too few file handles, and whatever old files it meets.
// Each test checks the report's bytes, the exit status and what the run left on disk.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "game_model.hpp"
#include "mounts.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;
using C = FailureCode;

constexpr std::size_t MOUNT_PAGES = 64;

const std::string& old_bytes(const std::string& name) {
    return old_game().at(name).old_bytes;
}
const std::string& new_bytes(const std::string& name) {
    return old_game().at(name).new_bytes;
}

// The tests that mount a medium of their own.
class OnAMedium : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!why_no_private_mounts().empty()) {
            GTEST_SKIP() << why_no_private_mounts();
        }
    }
};

// Root ignores file permissions, so root's runs here are made as an unprivileged user, who
// gets the game; a normal user's runs are its own, on its own files.
class AsAnotherUser : public ::testing::Test {
  protected:
    void SetUp() override {
        if (is_root() && !why_not_as_nobody().empty()) {
            GTEST_SKIP() << why_not_as_nobody();
        }
    }
    static std::vector<std::string> as_runs_user() {
        return is_root() ? AS_NOBODY : std::vector<std::string>{};
    }
    // The game's files become the user's of the run.
    static void give_to_runs_user(const fs::path& dir) {
        if (is_root()) {
            for (const char* name : RUN_FILES) {
                ASSERT_EQ(chown((dir / name).c_str(), NOBODY, NOBODY), 0);
            }
        }
    }
};

// Each file of the run, with the source file whose operation meets it.
struct StopCase {
    std::size_t failing; // index in RUN_FILES
    const char* source_file;
};
constexpr std::array<StopCase, 4> STOP_AT_EACH_FILE = {{
    {0, "bulletin_wall.cpp"},
    {1, "bulletin_wall.cpp"},
    {2, "run_new_game.cpp"}, // opening the location file for the first pass
    {3, "map_report.cpp"},
}};

// What ctest and a failure message show of a case.
void PrintTo(const StopCase& stop, std::ostream* out) {
    *out << RUN_FILES[stop.failing] << " opened in " << stop.source_file;
}

std::string file_case_name(const ::testing::TestParamInfo<StopCase>& info) {
    std::string name = RUN_FILES[info.param.failing];
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

// One free page for a world that needs more: the records that fit stay, the one across the
// page's end is stored in part and stops the run.
void leave_one_page_for_the_world(TmpfsDirectory& dir) {
    ASSERT_TRUE(dir.mounted()) << dir.why_not();
    write_file(dir / "BULLETIN.WAL", old_bytes("BULLETIN.WAL"));
    write_file(dir / "PLAYER.IDX", old_bytes("PLAYER.IDX"));
    ASSERT_NO_FATAL_FAILURE(dir.fill_leaving(1));
}

// Furnished rooms: container, lock and trap as the model's furnishing gives them, every slot
// empty.
std::string furnished_room(std::size_t room) {
    const std::string& world = model_run().furnished_world;
    return room < ROOMS ? world.substr(room * RECORD, RECORD) : std::string();
}

class DiskFull : public OnAMedium {};

TEST_F(DiskFull, WhileTheBulletinWallIsWrittenOut) {
    TmpfsDirectory dir(MOUNT_PAGES);
    ASSERT_TRUE(dir.mounted()) << dir.why_not();
    write_file(dir / "PLAYER.IDX", old_bytes("PLAYER.IDX"));
    write_file(dir / "LOCATION.DAT", old_bytes("LOCATION.DAT"));
    ASSERT_NO_FATAL_FAILURE(dir.fill_leaving(0));

    expect_failure(run_newgame({.directory = dir.path()}), C::disk_full, "bulletin_wall.cpp");
    // Created, and nothing of its text could be stored.
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), "");
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), old_bytes("PLAYER.IDX"));
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), old_bytes("LOCATION.DAT"));
    EXPECT_FALSE(fs::exists(dir / "ASCI-MAP"));
}

TEST_F(DiskFull, WhileTheWorldIsFurnishedTheRecordsWrittenStay) {
    TmpfsDirectory dir(MOUNT_PAGES);
    ASSERT_NO_FATAL_FAILURE(leave_one_page_for_the_world(dir));
    expect_failure(run_newgame({.directory = dir.path()}), C::disk_full, "furnish_rooms.cpp");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), new_bytes("BULLETIN.WAL"));
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), new_bytes("PLAYER.IDX"));
    EXPECT_FALSE(fs::exists(dir / "ASCI-MAP"));

    const std::string world = read_file(dir / "LOCATION.DAT");
    ASSERT_EQ(world.size(), page_size());
    for (std::size_t room = 0; room <= page_size() / RECORD; ++room) {
        EXPECT_EQ(world.substr(room * RECORD, RECORD),
                  furnished_room(room).substr(0, world.size() - room * RECORD))
            << "room " << room + 1;
    }
}

// A record that falls wholly on a page the medium cannot give is refused outright: the same
// failure from the same write as the record stored in part, and the old world's bytes stay.
TEST_F(DiskFull, WhileTheWorldIsFurnishedARecordWithNoRoomIsRefusedWhole) {
    TmpfsDirectory straddled(MOUNT_PAGES);
    ASSERT_NO_FATAL_FAILURE(leave_one_page_for_the_world(straddled));
    const std::string straddling = expect_failure(run_newgame({.directory = straddled.path()}),
                                                  C::disk_full, "furnish_rooms.cpp");

    TmpfsDirectory dir(MOUNT_PAGES);
    ASSERT_TRUE(dir.mounted()) << dir.why_not();
    write_file(dir / "BULLETIN.WAL", old_bytes("BULLETIN.WAL"));
    write_file(dir / "PLAYER.IDX", old_bytes("PLAYER.IDX"));
    {
        // The rooms' part of the old world is a hole that takes no room on the medium.
        const int fd = open((dir / "LOCATION.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string tail = old_bytes("LOCATION.DAT").substr(WORLD_BYTES);
        const ssize_t written = pwrite(fd, tail.data(), tail.size(), WORLD_BYTES);
        close(fd);
        ASSERT_EQ(written, static_cast<ssize_t>(tail.size()));
    }
    const std::string holed_world = read_file(dir / "LOCATION.DAT");
    ASSERT_NO_FATAL_FAILURE(dir.fill_leaving(0));
    const ProgramRun refused = run_newgame({.directory = dir.path()});
    EXPECT_EQ(expect_failure(refused, C::disk_full, "furnish_rooms.cpp"), straddling);
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), holed_world);
}

TEST_F(DiskFull, WhileTheMapIsWrittenOut) {
    TmpfsDirectory dir(MOUNT_PAGES);
    ASSERT_TRUE(dir.mounted()) << dir.why_not();
    write_file(dir / "BULLETIN.WAL", old_bytes("BULLETIN.WAL"));
    write_file(dir / "PLAYER.IDX", old_bytes("PLAYER.IDX"));
    write_file(dir / "LOCATION.DAT", old_bytes("LOCATION.DAT"));
    ASSERT_NO_FATAL_FAILURE(dir.fill_leaving(1));

    expect_failure(run_newgame({.directory = dir.path()}), C::disk_full, "map_report.cpp");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), new_bytes("BULLETIN.WAL"));
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), new_bytes("PLAYER.IDX"));
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), new_bytes("LOCATION.DAT"));
    // The map's first page was stored before the medium ran out.
    EXPECT_EQ(read_file(dir / "ASCI-MAP"), good_files().at("ASCI-MAP").substr(0, page_size()));
}

class ReadOnlyMedium : public OnAMedium {};

TEST_F(ReadOnlyMedium, WorkingDirectoryIsPermissionDenied) {
    TmpfsDirectory dir(MOUNT_PAGES);
    ASSERT_TRUE(dir.mounted()) << dir.why_not();
    write_old_game(dir.path());
    write_file(dir / "WISP1.DAT", "old wisp\r\n");
    const Snapshot before = snapshot(dir.path());
    ASSERT_TRUE(dir.make_read_only()) << std::strerror(errno);

    // The interpreter could delete nothing either, and said so.
    expect_failure(run_newgame({.directory = dir.path()}), C::permission_denied,
                   "bulletin_wall.cpp", "Access denied - WISP1.DAT\r\n");
    EXPECT_EQ(snapshot(dir.path()), before);
}

class ReadOnlyMount : public OnAMedium, public ::testing::WithParamInterface<StopCase> {};

// A mount at a game name could be a player's file system that never answers: whatever is
// mounted there, the run is refused before it looks at anything, and every file keeps its
// bytes.
TEST_P(ReadOnlyMount, FileIsPermissionDenied) {
    const StopCase& stop = GetParam();
    const std::string name = RUN_FILES[stop.failing];
    ScratchDirectory dir;
    write_old_game(dir.path());
    write_file(dir / "WISP1.DAT", "old wisp");
    const ReadOnlyFile read_only(dir / name);
    ASSERT_TRUE(read_only.read_only()) << read_only.why_not();

    expect_failure(run_newgame({.directory = dir.path()}), C::permission_denied, "run_new_game.cpp",
                   "");
    for (const char* each : RUN_FILES) {
        EXPECT_EQ(read_file(dir / each), old_bytes(each)) << each;
    }
    EXPECT_TRUE(fs::exists(dir / "WISP1.DAT"));
}
INSTANTIATE_TEST_SUITE_P(EachFile, ReadOnlyMount, ::testing::ValuesIn(STOP_AT_EACH_FILE),
                         file_case_name);

// The same media without a mount, for any builder: strace makes the opening of one game file
// fail as a read-only medium (EROFS), a full disk or no inode left (ENOSPC) or a spent quota
// (EDQUOT) would make it. The clock is frozen by the tests' own preload, which leaves nothing
// behind for a process this test does not know.
struct MediumCase {
    const char* error;
    bool file_there; // the old game's file, or none, so that the opening creates it
    FailureCode code;
};
constexpr std::array<MediumCase, 3> MEDIUM_CASES = {{
    {"EROFS", true, FailureCode::permission_denied},
    {"ENOSPC", false, FailureCode::too_many_files},
    {"EDQUOT", false, FailureCode::too_many_files},
}};

TEST(MediumAtTheOpening, ReadOnlyFullOrOverQuotaStopsTheRunAtThatFile) {
    if (!has_strace() || run_command({"strace", "-o", "/dev/null", "true"}) != 0) {
        GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace refused)";
    }
    std::tm frozen{};
    ASSERT_NE(strptime(FROZEN_TIME, "%Y-%m-%d %H:%M:%S", &frozen), nullptr);
    const std::string clock =
        "NEWGAME_TEST_CLOCK=" + std::to_string(timegm(&frozen)) + ".000000000";
    for (const MediumCase& medium : MEDIUM_CASES) {
        for (const StopCase& stop : STOP_AT_EACH_FILE) {
            const std::string name = RUN_FILES[stop.failing];
            SCOPED_TRACE(std::string(medium.error) + " at the opening of " + name);
            ScratchDirectory dir;
            write_old_game(dir.path());
            if (!medium.file_there) {
                fs::remove(dir / name);
            }
            const ProgramRun run =
                run_newgame({.directory = dir.path(),
                             .frozen_time = std::nullopt,
                             .arguments = {"-s", "KILL", HANG_SECONDS, "strace", "-o", "/dev/null",
                                           "-P", name, "-e", "trace=openat", "-e",
                                           std::string("inject=openat:error=") + medium.error, "-E",
                                           std::string("LD_PRELOAD=") + FROZEN_CLOCK_PRELOAD_PATH,
                                           "-E", clock, "-E", "TZ=UTC", newgame_program().string()},
                             .program = "timeout"});
            expect_failure(run, medium.code, stop.source_file);
            expect_stopped_at(dir.path(), stop.failing, old_game());
            if (medium.file_there) {
                EXPECT_EQ(read_file(dir / name), old_bytes(name));
            } else {
                EXPECT_FALSE(fs::exists(dir / name));
            }
        }
    }
}

// A file system with no inode left is a directory that is full.
class NoInodeLeft : public OnAMedium, public ::testing::WithParamInterface<StopCase> {};

TEST_P(NoInodeLeft, FileToBeCreatedIsTooManyFiles) {
    const StopCase& stop = GetParam();
    const std::string name = RUN_FILES[stop.failing];
    TmpfsDirectory dir(MOUNT_PAGES, ",nr_inodes=16");
    ASSERT_TRUE(dir.mounted()) << dir.why_not();
    write_old_game(dir.path());
    fs::remove(dir / name);
    ASSERT_NO_FATAL_FAILURE(dir.fill_inodes());

    expect_failure(run_newgame({.directory = dir.path()}), C::too_many_files, stop.source_file);
    expect_stopped_at(dir.path(), stop.failing, old_game());
    EXPECT_FALSE(fs::exists(dir / name)) << name;
}
INSTANTIATE_TEST_SUITE_P(EachFile, NoInodeLeft, ::testing::ValuesIn(STOP_AT_EACH_FILE),
                         file_case_name);

// Gives the place of the report.
std::string run_with_directory_in_place_of(const fs::path& dir, const StopCase& stop) {
    const std::string name = RUN_FILES[stop.failing];
    write_old_game(dir);
    fs::remove(dir / name);
    fs::create_directory(dir / name);
    write_file(dir / name / "INSIDE", "kept\r\n");
    return expect_failure(run_newgame({.directory = dir}), C::path_file_access_error,
                          stop.source_file);
}

class DirectoryInPlace : public ::testing::TestWithParam<StopCase> {};

TEST_P(DirectoryInPlace, OfAFileIsPathFileAccessError) {
    const StopCase& stop = GetParam();
    const std::string name = RUN_FILES[stop.failing];
    ScratchDirectory dir;
    run_with_directory_in_place_of(dir.path(), stop);
    expect_stopped_at(dir.path(), stop.failing, old_game());
    EXPECT_EQ(read_file(dir / name / "INSIDE"), "kept\r\n") << name;
}
INSTANTIATE_TEST_SUITE_P(EachFile, DirectoryInPlace, ::testing::ValuesIn(STOP_AT_EACH_FILE),
                         file_case_name);

TEST(DirectoryInPlaceOfAFile, EveryFailingOperationShowsAPlaceOfItsOwn) {
    std::set<std::string> places;
    for (const StopCase& stop : STOP_AT_EACH_FILE) {
        ScratchDirectory dir;
        places.insert(run_with_directory_in_place_of(dir.path(), stop));
    }
    EXPECT_EQ(places.size(), STOP_AT_EACH_FILE.size());
}

class ReadOnlyForTheUser : public AsAnotherUser, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ReadOnlyForTheUser, FileIsPathFileAccessError) {
    const StopCase& stop = GetParam();
    const std::string name = RUN_FILES[stop.failing];
    ScratchDirectory dir;
    write_old_game(dir.path());
    ASSERT_NO_FATAL_FAILURE(give_to_runs_user(dir.path()));
    // Root's and readable by all, or the builder's own and read-only (0444): the user of the
    // run may read it, not write it.
    if (is_root()) {
        ASSERT_EQ(chown((dir / name).c_str(), 0, 0), 0);
    }
    ASSERT_EQ(chmod((dir / name).c_str(), is_root() ? 0644 : 0444), 0);

    // A location file that may only be read is opened, and its first record write fails.
    expect_failure(run_newgame({.directory = dir.path(), .command_prefix = as_runs_user()}),
                   C::path_file_access_error,
                   name == "LOCATION.DAT" ? "furnish_rooms.cpp" : stop.source_file);
    expect_stopped_at(dir.path(), stop.failing, old_game());
    EXPECT_EQ(read_file(dir / name), old_bytes(name));
}
INSTANTIATE_TEST_SUITE_P(EachFile, ReadOnlyForTheUser, ::testing::ValuesIn(STOP_AT_EACH_FILE),
                         file_case_name);

// A file that may be written but not read: the furnishing pass writes every room, and the
// first placement pass cannot read them back.
TEST_F(AsAnotherUser, WorldFileWriteOnlyIsPathFileAccessErrorAtThePlacement) {
    ScratchDirectory dir;
    write_old_game(dir.path());
    ASSERT_NO_FATAL_FAILURE(give_to_runs_user(dir.path()));
    ASSERT_EQ(chmod((dir / "LOCATION.DAT").c_str(), 0200), 0);

    expect_failure(run_newgame({.directory = dir.path(), .command_prefix = as_runs_user()}),
                   C::path_file_access_error, "place_items.cpp");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), new_bytes("BULLETIN.WAL"));
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), new_bytes("PLAYER.IDX"));
    EXPECT_EQ(read_file(dir / "ASCI-MAP"), old_bytes("ASCI-MAP"));
    // Every room furnished as in the good run, every slot still empty, the tail as it was.
    ASSERT_EQ(chmod((dir / "LOCATION.DAT").c_str(), 0600), 0); // for a normal user to read
    const std::string world = read_file(dir / "LOCATION.DAT");
    ASSERT_EQ(world.size(), old_bytes("LOCATION.DAT").size());
    for (std::size_t room = 0; room < ROOMS; ++room) {
        EXPECT_EQ(world.substr(room * RECORD, RECORD), furnished_room(room)) << "room " << room + 1;
    }
    EXPECT_EQ(world.substr(WORLD_BYTES), old_bytes("LOCATION.DAT").substr(WORLD_BYTES));
}

TEST(PathNotFound, CurrentDirectoryRemovedBeforeTheRun) {
    ScratchDirectory scratch;
    const fs::path game = scratch / "game";
    fs::create_directory(game);
    // The shell runs in the directory, removes it and then becomes newgame.
    const ProgramRun run = run_newgame(
        {.directory = game,
         .command_prefix = {"sh", "-c", "rmdir -- \"$0\" && exec \"$@\"", game.string()}});
    expect_failure(run, C::path_not_found, "bulletin_wall.cpp");
    EXPECT_EQ(directory_listing(scratch.path()), std::vector<std::string>{});
}

// The limit is lowered from inside newgame, once the dynamic loader has opened what it needs.
// Preloaded objects are set up last to first, so the limit falls after libfaketime has taken
// the descriptors it keeps.
RunOptions with_spare_handles(const fs::path& dir, int spare) {
    return RunOptions{.directory = dir,
                      .environment = {std::string("LD_PRELOAD=") + FILE_LIMIT_PRELOAD_PATH + ":" +
                                          faketime_library().string(),
                                      "NEWGAME_TEST_SPARE_HANDLES=" + std::to_string(spare),
                                      // The interpreter would need handles of its own; a harmless
                                      // program lets the run go on to its files.
                                      "COMSPEC=/bin/true"}};
}

// Without a handle neither the interpreter can be checked at start-up (its folders are opened
// one by one) nor the working folder's name walked again: the latter is reported at the run's
// first step, before any file is touched.
TEST(TooManyFiles, NoHandleLeftStopsTheRunAtTheInterpreter) {
    ScratchDirectory dir;
    write_old_game(dir.path());
    const Snapshot before = snapshot(dir.path());
    expect_failure(run_newgame(with_spare_handles(dir.path(), 0)), C::too_many_files,
                   "run_new_game.cpp", "");
    EXPECT_EQ(snapshot(dir.path()), before);
}

// The system has no handle left when the first text file is opened (strace makes that one
// opening fail so): nothing is written.
TEST(TooManyFiles, NoHandleLeftForTheFirstTextFile) {
    if (!has_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    for (const char* error : {"EMFILE", "ENFILE"}) {
        ScratchDirectory dir;
        write_old_game(dir.path());
        const Snapshot before = snapshot(dir.path());
        const ProgramRun run = run_newgame(
            {.directory = dir.path(),
             .frozen_time = std::nullopt,
             .environment = {"COMSPEC=/bin/true"},
             .arguments = {"-o", "/dev/null", "-P", "BULLETIN.WAL", "-e", "trace=openat", "-e",
                           std::string("inject=openat:error=") + error + ":when=1",
                           newgame_program().string()},
             .program = "strace"});
        SCOPED_TRACE(error);
        expect_failure(run, C::too_many_files, "bulletin_wall.cpp", "");
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(TooManyFiles, OneHandleLeftTheMapCannotOpenTheWorld) {
    ScratchDirectory dir;
    write_old_game(dir.path());
    // One handle holds the runs' lock for the whole run, one is left. The
    // location file meets the missing handle as an access error.
    expect_failure(run_newgame(with_spare_handles(dir.path(), 2)), C::path_file_access_error,
                   "map_report.cpp", "");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), new_bytes("BULLETIN.WAL"));
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), new_bytes("PLAYER.IDX"));
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), new_bytes("LOCATION.DAT"));
    // The map had been opened, and so emptied, before the world could not be.
    EXPECT_EQ(read_file(dir / "ASCI-MAP"), "");
}

TEST(OldFiles, WorldFileOfAnyContentIsRewrittenAndItsTailKept) {
    const std::pair<const char*, std::string> worlds[] = {
        {"random bytes, 200 records and 7", random_bytes(200 * RECORD + 7, 1)},
        {"zero bytes, 147 records", std::string(147 * RECORD, '\0')},
        {"random bytes, one short of 144 records", random_bytes(WORLD_BYTES - 1, 2)},
        {"random bytes, 144 records and 1", random_bytes(WORLD_BYTES + 1, 3)},
        {"empty", ""},
        {"one byte", "\x7F"},
    };
    for (const auto& [what, old] : worlds) {
        ScratchDirectory dir;
        write_file(dir / "LOCATION.DAT", old);
        const ProgramRun run = run_newgame({.directory = dir.path()});
        EXPECT_EQ(run.exit_status, 0) << what;
        EXPECT_EQ(run.output, NOTHING_TO_DELETE) << what;
        const std::string tail = old.size() > WORLD_BYTES ? old.substr(WORLD_BYTES) : "";
        EXPECT_EQ(read_file(dir / "LOCATION.DAT"), good_files().at("LOCATION.DAT") + tail) << what;
        EXPECT_EQ(read_file(dir / "ASCI-MAP"), good_files().at("ASCI-MAP")) << what;
    }
}

TEST(OldFiles, LargeTextFilesKeepOnlyTheirNewText) {
    ScratchDirectory dir;
    for (const char* name : {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"}) {
        write_file(dir / name, random_bytes(std::size_t{1} << 20, 4));
    }
    ASSERT_EQ(run_newgame({.directory = dir.path()}).exit_status, 0);
    for (const char* name : {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"}) {
        EXPECT_EQ(read_file(dir / name), new_bytes(name)) << name;
    }
}

// Links to files, existing or not yet there, are written through.
TEST(OldFiles, SymbolicLinksToOrdinaryFilesAreWrittenThrough) {
    ScratchDirectory scratch;
    const fs::path game = scratch / "game";
    const fs::path elsewhere = scratch / "elsewhere";
    make_closed_folder(game);
    make_closed_folder(elsewhere);
    write_file(elsewhere / "wall", old_bytes("BULLETIN.WAL"));
    write_file(elsewhere / "world", old_bytes("LOCATION.DAT"));
    fs::create_symlink(elsewhere / "wall", game / "BULLETIN.WAL");
    fs::create_symlink(elsewhere / "not-yet", game / "PLAYER.IDX");
    fs::create_symlink(elsewhere / "world", game / "LOCATION.DAT");
    fs::create_symlink("../elsewhere/map", game / "ASCI-MAP");

    const ProgramRun run = run_newgame({.directory = game});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, NOTHING_TO_DELETE);
    EXPECT_EQ(read_file(elsewhere / "wall"), new_bytes("BULLETIN.WAL"));
    EXPECT_EQ(read_file(elsewhere / "not-yet"), new_bytes("PLAYER.IDX"));
    EXPECT_EQ(read_file(elsewhere / "world"), new_bytes("LOCATION.DAT"));
    EXPECT_EQ(read_file(elsewhere / "map"), new_bytes("ASCI-MAP"));
    for (const char* name : RUN_FILES) {
        EXPECT_TRUE(fs::is_symlink(game / name)) << name;
    }
}

// A link to a directory is a directory of that name, a link into a missing directory a file
// whose directory does not exist, a loop a file that cannot be opened. A way that fails is
// found at the look at every name, before any file is written; a directory at the end of it
// at the file's opening.
struct LinkCase {
    const char* what;
    std::size_t failing; // index in RUN_FILES
    const char* target;
    FailureCode code;
    bool refused_ahead;
};
constexpr LinkCase LINK_CASES[] = {
    {"MapToADirectory", 3, ".", C::path_file_access_error, false},
    {"IndexIntoAMissingDirectory", 1, "missing/PLAYER.IDX", C::path_not_found, true},
    {"WallToItself", 0, "BULLETIN.WAL", C::path_file_access_error, true},
    {"WorldToItself", 2, "LOCATION.DAT", C::path_file_access_error, true},
};

void PrintTo(const LinkCase& link, std::ostream* out) {
    *out << RUN_FILES[link.failing] << " -> " << link.target;
}

class SymbolicLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymbolicLink, ThatNamesNoOrdinaryFileStopsTheRun) {
    const LinkCase& link = GetParam();
    const std::string name = RUN_FILES[link.failing];
    ScratchDirectory dir(Openness::operators_own); // where the operator's links are followed
    write_old_game(dir.path());
    fs::remove(dir / name);
    fs::create_symlink(link.target, dir / name);
    const ProgramRun run = run_newgame({.directory = dir.path()});
    if (link.refused_ahead) {
        expect_failure(run, link.code, LOOKED_AT_IN);
        expect_stopped_ahead(dir.path(), link.failing, old_game());
    } else {
        expect_failure(run, link.code, OPENED_IN.at(link.failing));
        expect_stopped_at(dir.path(), link.failing, old_game());
    }
    EXPECT_TRUE(fs::is_symlink(dir / name));
}
INSTANTIATE_TEST_SUITE_P(OldFiles, SymbolicLink, ::testing::ValuesIn(LINK_CASES),
                         [](const ::testing::TestParamInfo<LinkCase>& link) {
                             return std::string(link.param.what);
                         });

} // namespace
} // namespace newgame::testing
