// The reading of the table of mounts, from tables written here: what each line says of its
// mount, a table handed over a few bytes a read, and the tables no run can judge.
#include "file_helpers.hpp"

#include "platform/linux/system_lists_linux.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace newgame::testing {
namespace {

std::string line(std::uint64_t id, const std::string& type, const std::string& options,
                 const std::string& point = "/srv/games/hunt") {
    return std::to_string(id) + " 29 0:" + std::to_string(id) + " / " + point +
           " rw,nosuid,nodev,relatime shared:" + std::to_string(id) + " - " + type + " source " +
           options + "\n";
}

std::string run_user_id() {
    return std::to_string(geteuid());
}

// The table in a file of its own; what read_mount_table says of the mounts asked for.
struct Reading {
    int result = -1;
    std::vector<MountLine> lines;
};
Reading read_table(const std::string& table, const std::vector<std::uint64_t>& mounts) {
    ScratchDirectory scratch;
    write_file(scratch / "mountinfo", table);
    Reading reading;
    reading.lines.resize(mounts.size());
    reading.result =
        read_mount_table(mounts, reading.lines, (scratch / "mountinfo").string().c_str());
    return reading;
}

TEST(MountTableReading, EachLineSaysWhoseFileSystemItIs) {
    struct Case {
        const char* what;
        std::string line;
        MountLine expected;
    };
    const std::string others = "rw,user_id=65534,group_id=65534,allow_other";
    const Case cases[] = {
        {"another user's FUSE", line(40, "fuse", others), MountLine::others_fuse},
        {"another user's FUSE with a subtype", line(40, "fuse.sshfs", others),
         MountLine::others_fuse},
        {"another user's fuseblk", line(40, "fuseblk", others), MountLine::others_fuse},
        {"root's FUSE", line(40, "fuse.bindfs", "rw,user_id=0,group_id=0"), MountLine::safe},
        {"the run's user's FUSE", line(40, "fuse", "rw,user_id=" + run_user_id() + ",group_id=0"),
         MountLine::safe},
        {"a FUSE that names no owner", line(40, "fuse", "rw,allow_other"), MountLine::others_fuse},
        {"an owner that is no number", line(40, "fuse", "rw,user_id=0x0"), MountLine::others_fuse},
        {"FUSE's control file system", line(40, "fusectl", "rw"), MountLine::safe},
        {"a tmpfs", line(40, "tmpfs", "rw,size=4k"), MountLine::safe},
        {"an ext4 with no optional fields", "40 29 8:1 / /srv rw,relatime - ext4 /dev/sda1 rw\n",
         MountLine::safe},
        {"a mount point with an escaped blank", line(40, "fuse", others, "/srv/a\\040b"),
         MountLine::others_fuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_table(line(1, "ext4", "rw") + c.line, {40});
        EXPECT_EQ(reading.result, MOUNT_TABLE_READ);
        EXPECT_EQ(reading.lines[0], c.expected);
    }
}

TEST(MountTableReading, MountNotInTheTableIsAbsent) {
    const Reading reading = read_table(line(1, "ext4", "rw") + line(2, "tmpfs", "rw"), {2, 3});
    EXPECT_EQ(reading.result, MOUNT_TABLE_READ);
    EXPECT_EQ(reading.lines[0], MountLine::safe);
    EXPECT_EQ(reading.lines[1], MountLine::absent);
}

// The kernel hands its lists over a page a read at most; a pipe written a few bytes at a
// time gives ever shorter reads: only a read that gives nothing ends the table.
TEST(MountTableReading, TableGivenAFewBytesAReadIsReadToItsEnd) {
    std::string table;
    for (std::uint64_t id = 1; id <= 300; ++id) {
        table += line(id, "tmpfs", "rw");
    }
    table += line(301, "fuse", "rw,user_id=65534");
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        constexpr std::size_t PIECE = 97;
        for (std::size_t at = 0; at < table.size(); at += PIECE) {
            const std::size_t size = std::min(PIECE, table.size() - at);
            ASSERT_EQ(write(ends[1], table.data() + at, size), static_cast<ssize_t>(size));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        close(ends[1]);
    });
    std::array<MountLine, 1> lines{};
    const std::array<std::uint64_t, 1> mounts = {301};
    const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
    const int result = read_mount_table(mounts, lines, path.c_str());
    writer.join();
    close(ends[0]);
    EXPECT_EQ(result, MOUNT_TABLE_READ);
    EXPECT_EQ(lines[0], MountLine::others_fuse);
}

// A line that does not parse, one longer than any buffer, a table past the bound: no run can
// judge the mounts by them.
TEST(MountTableReading, TableThatCannotBeReadWholeIsUnread) {
    const std::string before = line(1, "ext4", "rw");
    const std::pair<const char*, std::string> tables[] = {
        {"no separator", before + "40 29 0:40 / /srv rw shared:1 fuse source rw\n"},
        {"no options after the separator", before + "40 29 0:40 / /srv rw - fuse\n"},
        {"a number that is none", before + "4x0 29 0:40 / /srv rw - fuse source rw\n"},
        {"a line cut short", before + "40 29\n"},
        {"a line longer than the buffer",
         before + line(2, "tmpfs", "rw," + std::string(100 * 1024, 'o'))},
    };
    for (const auto& [what, table] : tables) {
        SCOPED_TRACE(what);
        EXPECT_EQ(read_table(table + line(40, "tmpfs", "rw"), {40}).result, MOUNT_TABLE_UNREAD);
    }
}

// A table that opens and then cannot be read (a folder: every read fails).
TEST(MountTableReading, TableWhoseReadFailsIsUnread) {
    ScratchDirectory scratch;
    std::array<MountLine, 1> lines{};
    const std::array<std::uint64_t, 1> mounts = {1};
    EXPECT_EQ(read_mount_table(mounts, lines, scratch.path().c_str()), MOUNT_TABLE_UNREAD);
}

TEST(MountTableReading, TablePastItsBoundIsUnread) {
    std::string table;
    const std::string one = line(7, "tmpfs", "rw");
    table.reserve(MOUNT_TABLE_LIMIT + one.size());
    while (table.size() <= MOUNT_TABLE_LIMIT) {
        table += one;
    }
    EXPECT_EQ(read_table(table, {40}).result, MOUNT_TABLE_UNREAD);
    // At the bound exactly, the table is whole: its last line fills it up.
    const std::size_t last_at = (MOUNT_TABLE_LIMIT / one.size() - 1) * one.size();
    table.resize(last_at);
    const std::size_t base = line(8, "tmpfs", "rw,").size();
    table += line(8, "tmpfs", "rw," + std::string(MOUNT_TABLE_LIMIT - last_at - base, 'o'));
    ASSERT_EQ(table.size(), MOUNT_TABLE_LIMIT);
    const Reading whole = read_table(table, {8, 40});
    EXPECT_EQ(whole.result, MOUNT_TABLE_READ);
    EXPECT_EQ(whole.lines[0], MountLine::safe);
    EXPECT_EQ(whole.lines[1], MountLine::absent);
}

TEST(MountTableReading, NoTableAtAllIsUnopened) {
    std::array<MountLine, 1> lines{};
    const std::array<std::uint64_t, 1> mounts = {1};
    EXPECT_EQ(read_mount_table(mounts, lines, "/nonexistent/mountinfo"), MOUNT_TABLE_UNOPENED);
}

// A table that stands there and cannot be opened is not taken for none.
TEST(MountTableReading, TableThatCannotBeOpenedIsUnread) {
    ScratchDirectory scratch;
    write_file(scratch / "file", "");
    std::array<MountLine, 1> lines{};
    const std::array<std::uint64_t, 1> mounts = {1};
    EXPECT_EQ(read_mount_table(mounts, lines, (scratch / "file" / "mountinfo").c_str()),
              MOUNT_TABLE_UNREAD);
}

} // namespace
} // namespace newgame::testing
