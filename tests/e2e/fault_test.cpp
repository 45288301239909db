// Faults made to happen for real to the built program: full and read-only media, files it
// may not write, missing directories, too few file handles, and whatever old files it meets.
// Each test checks the report's bytes, the exit status and what the run left on disk.
#include "program_run.hpp"

#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t RECORD = 33;
constexpr std::size_t WORLD_BYTES = 144 * RECORD;
constexpr uid_t NOBODY = 65534;

// The files of a game in the order in which the run writes them.
constexpr std::array<const char*, 4> RUN_FILES = {"BULLETIN.WAL", "PLAYER.IDX", "LOCATION.DAT",
                                                  "ASCI-MAP"};
const std::vector<std::string> AS_NOBODY = {"setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

std::size_t page_size() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// What a good run at the default frozen time leaves: every fault run is compared with it.
struct GoodRun {
    std::string wall;
    std::string index;
    std::string world;
    std::string map;
};

const GoodRun& good_run() {
    static const GoodRun files = [] {
        ScratchDirectory dir;
        const ProgramRun run = run_newgame({.directory = dir.path()});
        EXPECT_EQ(run.exit_status, 0);
        return GoodRun{read_file(dir / "BULLETIN.WAL"), read_file(dir / "PLAYER.IDX"),
                       read_file(dir / "LOCATION.DAT"), read_file(dir / "ASCI-MAP")};
    }();
    return files;
}

std::string new_content(const std::string& name) {
    const GoodRun& good = good_run();
    if (name == "BULLETIN.WAL") {
        return good.wall;
    }
    if (name == "PLAYER.IDX") {
        return good.index;
    }
    return name == "LOCATION.DAT" ? good.world : good.map;
}

std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// An old game of 200 records: the run may change its first 144 records and nothing after.
const std::string& old_world() {
    static const std::string world = random_bytes(200 * RECORD, 7);
    return world;
}

void write_old_game(const fs::path& dir) {
    write_file(dir / "BULLETIN.WAL", "old wall\r\n");
    write_file(dir / "PLAYER.IDX", "old index\r\n");
    write_file(dir / "LOCATION.DAT", old_world());
    write_file(dir / "ASCI-MAP", "old map\r\n");
}

std::string old_content(const std::string& name) {
    if (name == "BULLETIN.WAL") {
        return "old wall\r\n";
    }
    if (name == "PLAYER.IDX") {
        return "old index\r\n";
    }
    return name == "LOCATION.DAT" ? old_world() : "old map\r\n";
}

// The old world with this run's rooms over its first 144 records.
std::string rewritten_old_world() {
    return good_run().world + old_world().substr(WORLD_BYTES);
}

// What the interpreter says when the directory holds no WISP*.DAT to delete.
const std::string NOTHING_TO_DELETE = "File not found\r\n";

// Checks the exact output of a run that failed in the given source file: what the
// interpreter said, then the report. The line within the file is shown too but not fixed
// here. Gives the location text for comparisons.
std::string expect_report(const ProgramRun& run, const std::string& message,
                          const char* source_file,
                          const std::string& interpreter_said = NOTHING_TO_DELETE) {
    char file_number[8];
    std::snprintf(file_number, sizeof file_number, "%04X",
                  static_cast<unsigned>(source_file_number(source_file)));
    const std::string head =
        interpreter_said + "\r\n" + message + " in module TORVALE  at address " + file_number + ":";
    EXPECT_EQ(run.output.substr(0, head.size()), head) << run.output;
    const std::string rest = run.output.size() > head.size() ? run.output.substr(head.size()) : "";
    EXPECT_EQ(rest.size(), 6U) << run.output;
    EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), 4U) << run.output;
    EXPECT_EQ(rest.substr(4), "\r\n") << run.output;
    return std::string(file_number) + ":" + rest.substr(0, 4);
}

// The run stopped at the file with this index in RUN_FILES: the files before it hold what a
// good run writes (the old world's tail kept), that file and the later ones are as they were.
void expect_stopped_at(const fs::path& dir, std::size_t failing) {
    for (std::size_t i = 0; i < RUN_FILES.size(); ++i) {
        const std::string name = RUN_FILES[i];
        if (i == failing) {
            continue;
        }
        const std::string expected = i > failing              ? old_content(name)
                                     : name == "LOCATION.DAT" ? rewritten_old_world()
                                                              : new_content(name);
        EXPECT_EQ(read_file(dir / name), expected)
            << name << " with the run stopped at " << RUN_FILES[failing];
    }
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : directory_listing(dir)) {
        files[name] = fs::is_regular_file(dir / name) ? read_file(dir / name) : "<directory>";
    }
    return files;
}

// Mounts are made in a mount namespace of the test process's own, so that nothing outside
// it ever sees them, even when the process dies in the middle of a test.
bool enter_private_mount_namespace(std::string& why_not) {
    static const std::string failure = [] {
        if (geteuid() != 0) {
            return std::string("needs root to mount a file system for the test");
        }
        if (unshare(CLONE_NEWNS) != 0) {
            return std::string("cannot make a mount namespace: ") + std::strerror(errno);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        }
        return std::string();
    }();
    why_not = failure;
    return failure.empty();
}

// A small tmpfs on a fresh directory, unmounted again whatever the test's outcome.
class TmpfsDirectory {
  public:
    explicit TmpfsDirectory(std::size_t pages, const std::string& more_options = "")
        : path_(scratch_ / "game") {
        fs::create_directory(path_);
        if (!enter_private_mount_namespace(why_not_)) {
            return;
        }
        const std::string options =
            "size=" + std::to_string(pages * page_size()) + ",mode=0777" + more_options;
        if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~TmpfsDirectory() {
        if (mounted_) {
            umount2(path_.c_str(), MNT_DETACH);
        }
    }
    TmpfsDirectory(const TmpfsDirectory&) = delete;
    TmpfsDirectory& operator=(const TmpfsDirectory&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    bool make_read_only() {
        return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    std::size_t free_bytes() const {
        struct statvfs status {};
        statvfs(path_.c_str(), &status);
        return static_cast<std::size_t>(status.f_bavail) * status.f_frsize;
    }

    // Takes up the whole medium with a filler file, then gives back exactly `pages` pages.
    void fill_leaving(std::size_t pages) {
        const int fd = open((path_ / "FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(page_size(), 'f');
        std::size_t size = 0;
        while (write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
            size += block.size();
        }
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_GE(size, pages * page_size());
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size - pages * page_size())), 0);
        close(fd);
        ASSERT_EQ(free_bytes(), pages * page_size());
    }

  private:
    ScratchDirectory scratch_;
    fs::path path_;
    bool mounted_ = false;
    std::string why_not_;
};

// One file made read-only by mounting it over itself, unmounted again in any case.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const fs::path& file) : path_(file) {
        if (!enter_private_mount_namespace(why_not_)) {
            return;
        }
        if (mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_not_ = std::string("cannot bind-mount a file: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
            why_not_ = std::string("cannot make the mount read-only: ") + std::strerror(errno);
        }
    }
    ~ReadOnlyFile() {
        if (mounted_) {
            umount2(path_.c_str(), MNT_DETACH);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool read_only() const { return mounted_ && why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }

  private:
    fs::path path_;
    bool mounted_ = false;
    std::string why_not_;
};

constexpr std::size_t MOUNT_PAGES = 64;

TEST(DiskFull, WhileTheBulletinWallIsWrittenOut) {
    TmpfsDirectory dir(MOUNT_PAGES);
    if (!dir.mounted()) {
        GTEST_SKIP() << dir.why_not();
    }
    write_file(dir / "PLAYER.IDX", old_content("PLAYER.IDX"));
    write_file(dir / "LOCATION.DAT", old_world());
    dir.fill_leaving(0);

    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 61);
    expect_report(run, "Disk full", "bulletin_wall.cpp");
    // Created, and nothing of its text could be stored.
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), "");
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), old_content("PLAYER.IDX"));
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), old_world());
    EXPECT_FALSE(fs::exists(dir / "ASCI-MAP"));
}

TEST(DiskFull, WhileTheWorldIsFurnishedTheRecordsWrittenStay) {
    // One free page: the records that fit stay, the one across the page's end is stored
    // in part and stops the run.
    TmpfsDirectory dir(MOUNT_PAGES);
    if (!dir.mounted()) {
        GTEST_SKIP() << dir.why_not();
    }
    write_file(dir / "BULLETIN.WAL", old_content("BULLETIN.WAL"));
    write_file(dir / "PLAYER.IDX", old_content("PLAYER.IDX"));
    dir.fill_leaving(1);

    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 61);
    const std::string straddling = expect_report(run, "Disk full", "furnish_rooms.cpp");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), good_run().wall);
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), good_run().index);
    EXPECT_FALSE(fs::exists(dir / "ASCI-MAP"));

    const std::string world = read_file(dir / "LOCATION.DAT");
    ASSERT_EQ(world.size(), page_size());
    const std::size_t whole_records = page_size() / RECORD;
    for (std::size_t room = 0; room <= whole_records; ++room) {
        // Furnished rooms: container, lock and trap as in the good run, every slot empty.
        std::string furnished = good_run().world.substr(room * RECORD, 3) + std::string(30, '0');
        EXPECT_EQ(world.substr(room * RECORD, RECORD),
                  furnished.substr(0, world.size() - room * RECORD))
            << "room " << room + 1;
    }

    // A record that falls wholly on a page the medium cannot give is refused outright: the
    // same failure from the same write, and the old world's bytes stay.
    TmpfsDirectory sparse(MOUNT_PAGES);
    write_file(sparse / "BULLETIN.WAL", old_content("BULLETIN.WAL"));
    write_file(sparse / "PLAYER.IDX", old_content("PLAYER.IDX"));
    {
        // The rooms' part of the old world is a hole that takes no room on the medium.
        const int fd = open((sparse / "LOCATION.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string tail = old_world().substr(WORLD_BYTES);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), WORLD_BYTES),
                  static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    const std::string holed_world = read_file(sparse / "LOCATION.DAT");
    sparse.fill_leaving(0);
    const ProgramRun refused = run_newgame({.directory = sparse.path()});
    EXPECT_EQ(refused.exit_status, 61);
    EXPECT_EQ(expect_report(refused, "Disk full", "furnish_rooms.cpp"), straddling);
    EXPECT_EQ(read_file(sparse / "LOCATION.DAT"), holed_world);
}

TEST(DiskFull, WhileTheMapIsWrittenOut) {
    TmpfsDirectory dir(MOUNT_PAGES);
    if (!dir.mounted()) {
        GTEST_SKIP() << dir.why_not();
    }
    write_file(dir / "BULLETIN.WAL", old_content("BULLETIN.WAL"));
    write_file(dir / "PLAYER.IDX", old_content("PLAYER.IDX"));
    write_file(dir / "LOCATION.DAT", old_world());
    dir.fill_leaving(1);

    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 61);
    expect_report(run, "Disk full", "map_report.cpp");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), good_run().wall);
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), good_run().index);
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), rewritten_old_world());
    // The map's first page was stored before the medium ran out.
    EXPECT_EQ(read_file(dir / "ASCI-MAP"), good_run().map.substr(0, page_size()));
}

TEST(PermissionDenied, WorkingDirectoryOnAReadOnlyMedium) {
    TmpfsDirectory dir(MOUNT_PAGES);
    if (!dir.mounted()) {
        GTEST_SKIP() << dir.why_not();
    }
    write_old_game(dir.path());
    write_file(dir / "WISP1.DAT", "old wisp\r\n");
    const auto before = snapshot(dir.path());
    ASSERT_TRUE(dir.make_read_only()) << std::strerror(errno);

    const ProgramRun run = run_newgame({.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 70);
    // The interpreter could delete nothing either, and said so.
    expect_report(run, "Permission denied", "bulletin_wall.cpp", "Access denied - WISP1.DAT\r\n");
    EXPECT_EQ(snapshot(dir.path()), before);
}

struct StopCase {
    std::size_t failing; // index in RUN_FILES
    const char* source_file;
};

// The source files whose operations meet each file of the run.
constexpr std::array<StopCase, 4> STOP_AT_EACH_FILE = {{
    {0, "bulletin_wall.cpp"},
    {1, "bulletin_wall.cpp"},
    {2, "run_new_game.cpp"}, // opening the location file for the first pass
    {3, "map_report.cpp"},
}};

TEST(PathFileAccessError, DirectoryInPlaceOfEachFile) {
    std::set<std::string> locations;
    for (const StopCase& stop : STOP_AT_EACH_FILE) {
        const std::string name = RUN_FILES[stop.failing];
        ScratchDirectory dir;
        write_old_game(dir.path());
        fs::remove(dir / name);
        fs::create_directory(dir / name);
        write_file(dir / name / "INSIDE", "kept\r\n");

        const ProgramRun run = run_newgame({.directory = dir.path()});
        EXPECT_EQ(run.exit_status, 75) << name;
        locations.insert(expect_report(run, "Path/File access error", stop.source_file));
        expect_stopped_at(dir.path(), stop.failing);
        EXPECT_EQ(read_file(dir / name / "INSIDE"), "kept\r\n") << name;
    }
    // Every failing operation shows a place of its own.
    EXPECT_EQ(locations.size(), STOP_AT_EACH_FILE.size());
}

// Root ignores file permissions, so these runs are made as an unprivileged user.
TEST(PathFileAccessError, FileReadOnlyForTheUserOfTheRun) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run newgame as another user with setpriv";
    }
    for (const StopCase& stop : STOP_AT_EACH_FILE) {
        const std::string name = RUN_FILES[stop.failing];
        ScratchDirectory dir;
        write_old_game(dir.path());
        for (const char* other : RUN_FILES) {
            ASSERT_EQ(chown((dir / other).c_str(), NOBODY, NOBODY), 0);
        }
        // Owned by root and readable by all: the user of the run may read it, not write it.
        ASSERT_EQ(chown((dir / name).c_str(), 0, 0), 0);
        ASSERT_EQ(chmod((dir / name).c_str(), 0644), 0);

        const ProgramRun run = run_newgame({.directory = dir.path(), .command_prefix = AS_NOBODY});
        EXPECT_EQ(run.exit_status, 75) << name;
        // A location file that may only be read is opened, and its first record write fails.
        expect_report(run, "Path/File access error",
                      name == "LOCATION.DAT" ? "furnish_rooms.cpp" : stop.source_file);
        expect_stopped_at(dir.path(), stop.failing);
        EXPECT_EQ(read_file(dir / name), old_content(name));
    }
}

// A file that may be written but not read: the furnishing pass writes every room, and the
// first placement pass cannot read them back.
TEST(PathFileAccessError, WorldFileWriteOnlyForTheUserOfTheRun) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run newgame as another user with setpriv";
    }
    ScratchDirectory dir;
    write_old_game(dir.path());
    for (const char* name : RUN_FILES) {
        ASSERT_EQ(chown((dir / name).c_str(), NOBODY, NOBODY), 0);
    }
    ASSERT_EQ(chmod((dir / "LOCATION.DAT").c_str(), 0200), 0);

    const ProgramRun run = run_newgame({.directory = dir.path(), .command_prefix = AS_NOBODY});
    EXPECT_EQ(run.exit_status, 75);
    expect_report(run, "Path/File access error", "place_items.cpp");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), good_run().wall);
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), good_run().index);
    EXPECT_EQ(read_file(dir / "ASCI-MAP"), old_content("ASCI-MAP"));
    // Every room furnished as in the good run, every slot still empty, the tail as it was.
    const std::string world = read_file(dir / "LOCATION.DAT");
    ASSERT_EQ(world.size(), old_world().size());
    for (std::size_t room = 0; room < 144; ++room) {
        EXPECT_EQ(world.substr(room * RECORD, RECORD),
                  good_run().world.substr(room * RECORD, 3) + std::string(30, '0'))
            << "room " << room + 1;
    }
    EXPECT_EQ(world.substr(WORLD_BYTES), old_world().substr(WORLD_BYTES));
}

TEST(PermissionDenied, EachFileOnAReadOnlyMount) {
    for (const StopCase& stop : STOP_AT_EACH_FILE) {
        const std::string name = RUN_FILES[stop.failing];
        ScratchDirectory dir;
        write_old_game(dir.path());
        const ReadOnlyFile read_only(dir / name);
        if (!read_only.read_only()) {
            GTEST_SKIP() << read_only.why_not();
        }
        const ProgramRun run = run_newgame({.directory = dir.path()});
        EXPECT_EQ(run.exit_status, 70) << name;
        expect_report(run, "Permission denied", stop.source_file);
        expect_stopped_at(dir.path(), stop.failing);
        EXPECT_EQ(read_file(dir / name), old_content(name));
    }
}

// A file system with no inode left is a directory that is full.
TEST(TooManyFiles, DirectoryFullWhenAFileIsToBeCreated) {
    for (const StopCase& stop : STOP_AT_EACH_FILE) {
        const std::string name = RUN_FILES[stop.failing];
        TmpfsDirectory dir(MOUNT_PAGES, ",nr_inodes=16");
        if (!dir.mounted()) {
            GTEST_SKIP() << dir.why_not();
        }
        write_old_game(dir.path());
        fs::remove(dir / name);
        for (int i = 0;; ++i) {
            const fs::path filler = dir / ("FILLER" + std::to_string(i));
            const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0) {
                ASSERT_EQ(errno, ENOSPC);
                break;
            }
            close(fd);
        }
        const ProgramRun run = run_newgame({.directory = dir.path()});
        EXPECT_EQ(run.exit_status, 67) << name;
        expect_report(run, "Too many files", stop.source_file);
        expect_stopped_at(dir.path(), stop.failing);
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

TEST(PathNotFound, CurrentDirectoryRemovedBeforeTheRun) {
    ScratchDirectory scratch;
    const fs::path game = scratch / "game";
    fs::create_directory(game);
    // The shell runs in the directory, removes it and then becomes newgame.
    const ProgramRun run = run_newgame(
        {.directory = game,
         .command_prefix = {"sh", "-c", "rmdir -- \"$0\" && exec \"$@\"", game.string()}});
    EXPECT_EQ(run.exit_status, 76);
    expect_report(run, "Path not found", "bulletin_wall.cpp");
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

TEST(TooManyFiles, NoHandleLeftForTheFirstTextFile) {
    ScratchDirectory dir;
    write_old_game(dir.path());
    const auto before = snapshot(dir.path());
    const ProgramRun run = run_newgame(with_spare_handles(dir.path(), 0));
    EXPECT_EQ(run.exit_status, 67);
    expect_report(run, "Too many files", "bulletin_wall.cpp", "");
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(TooManyFiles, OneHandleLeftTheMapCannotOpenTheWorld) {
    ScratchDirectory dir;
    write_old_game(dir.path());
    // One handle holds the lock on the game directory for the whole run, one is left.
    const ProgramRun run = run_newgame(with_spare_handles(dir.path(), 2));
    // The location file meets the missing handle as an access error.
    EXPECT_EQ(run.exit_status, 75);
    expect_report(run, "Path/File access error", "map_report.cpp", "");
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), good_run().wall);
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), good_run().index);
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), rewritten_old_world());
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
        EXPECT_EQ(read_file(dir / "LOCATION.DAT"), good_run().world + tail) << what;
        EXPECT_EQ(read_file(dir / "ASCI-MAP"), good_run().map) << what;
    }
}

TEST(OldFiles, LargeTextFilesKeepOnlyTheirNewText) {
    ScratchDirectory dir;
    for (const char* name : {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"}) {
        write_file(dir / name, random_bytes(std::size_t{1} << 20, 4));
    }
    ASSERT_EQ(run_newgame({.directory = dir.path()}).exit_status, 0);
    for (const char* name : {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"}) {
        EXPECT_EQ(read_file(dir / name), new_content(name)) << name;
    }
}

TEST(OldFiles, SymbolicLinksActLikeWhatTheyNameForAnOrdinaryFile) {
    // Links to files, existing or not yet there, are written through.
    {
        ScratchDirectory scratch;
        const fs::path game = scratch / "game";
        const fs::path elsewhere = scratch / "elsewhere";
        fs::create_directories(game);
        fs::create_directories(elsewhere);
        write_file(elsewhere / "wall", "old wall\r\n");
        write_file(elsewhere / "world", old_world());
        fs::create_symlink(elsewhere / "wall", game / "BULLETIN.WAL");
        fs::create_symlink(elsewhere / "not-yet", game / "PLAYER.IDX");
        fs::create_symlink(elsewhere / "world", game / "LOCATION.DAT");
        fs::create_symlink("../elsewhere/map", game / "ASCI-MAP");

        const ProgramRun run = run_newgame({.directory = game});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, NOTHING_TO_DELETE);
        EXPECT_EQ(read_file(elsewhere / "wall"), good_run().wall);
        EXPECT_EQ(read_file(elsewhere / "not-yet"), good_run().index);
        EXPECT_EQ(read_file(elsewhere / "world"), rewritten_old_world());
        EXPECT_EQ(read_file(elsewhere / "map"), good_run().map);
        for (const char* name : RUN_FILES) {
            EXPECT_TRUE(fs::is_symlink(game / name)) << name;
        }
    }
    // A link to a directory is a directory of that name, a link into a missing directory
    // a file whose directory does not exist, a loop a file that cannot be opened.
    struct LinkCase {
        std::size_t failing;
        const char* target;
        const char* message;
        int code;
        const char* source_file;
    };
    const LinkCase cases[] = {
        {3, ".", "Path/File access error", 75, "map_report.cpp"},
        {1, "missing/PLAYER.IDX", "Path not found", 76, "bulletin_wall.cpp"},
        {0, "BULLETIN.WAL", "Path/File access error", 75, "bulletin_wall.cpp"},
        {2, "LOCATION.DAT", "Path/File access error", 75, "run_new_game.cpp"},
    };
    for (const LinkCase& link : cases) {
        const std::string name = RUN_FILES[link.failing];
        ScratchDirectory dir;
        write_old_game(dir.path());
        fs::remove(dir / name);
        fs::create_symlink(link.target, dir / name);
        const ProgramRun run = run_newgame({.directory = dir.path()});
        EXPECT_EQ(run.exit_status, link.code) << name << " -> " << link.target;
        expect_report(run, link.message, link.source_file);
        expect_stopped_at(dir.path(), link.failing);
        EXPECT_TRUE(fs::is_symlink(dir / name));
    }
}

// An interpreter that cannot be started stops the run before any file is touched: the old
// game, its WISP files included, is left exactly as it was.
TEST(IllegalFunctionCall, InterpreterThatCannotBeStarted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run newgame as another user with setpriv";
    }
    ScratchDirectory scratch;
    const fs::path game = scratch / "game";
    const fs::path tools = scratch / "tools";
    fs::create_directories(game);
    fs::create_directories(tools);
    write_file(tools / "not-executable", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod((tools / "not-executable").c_str(), 0644), 0);
    write_file(tools / "text", "DEL WISP*.DAT\r\n");
    write_file(tools / "garbage", random_bytes(4096, 5));
    for (const char* program : {"text", "garbage"}) {
        ASSERT_EQ(chmod((tools / program).c_str(), 0755), 0);
    }
    const std::pair<const char*, fs::path> interpreters[] = {
        {"a missing file", tools / "missing"},
        {"a directory", tools},
        {"a file without execute permission", tools / "not-executable"},
        {"a text file", tools / "text"},
        {"a file of random bytes", tools / "garbage"},
    };
    std::set<std::string> locations;
    for (const auto& [what, interpreter] : interpreters) {
        write_old_game(game);
        write_file(game / "WISP1.DAT", "old wisp\r\n");
        const auto before = snapshot(game);
        const ProgramRun run = run_newgame({.directory = game,
                                            .environment = {"COMSPEC=" + interpreter.string()},
                                            .command_prefix = AS_NOBODY});
        EXPECT_EQ(run.exit_status, 5) << what;
        locations.insert(expect_report(run, "Illegal function call", "run_new_game.cpp", ""));
        EXPECT_EQ(snapshot(game), before) << what;
    }
    // Every reason is met by the one start of the interpreter.
    EXPECT_EQ(locations.size(), 1U);
}

} // namespace
} // namespace newgame::testing
