// The system's list under /proc that the openings consult: the mounts of the run's own mount
// namespace (/proc/self/mountinfo). It is read a line at a time into a fixed buffer, and never
// further than a bound: what a player can make it hold must not decide what a run costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace newgame {

// The table of mounts is what root mounted and what the users' FUSE programs did, within the
// system's limit of them (fs.mount-max, mount_max of FUSE): some hundred kilobytes on a busy
// server. One longer than this is no table the run can judge.
constexpr std::size_t MOUNT_TABLE_LIMIT = std::size_t{64} * 1024 * 1024;

// One read of a list, a line at a time, through one fixed buffer.
struct ListReader {
    int fd = -1;
    std::size_t read_total = 0;
    std::size_t limit = 0;
    std::size_t start = 0; // the next line's first byte in the buffer
    std::size_t end = 0;   // the end of what the buffer holds
    bool ended = false;
    bool skipping = false;    // within a line longer than the buffer
    int error = 0;            // errno of a failed read, 0 when none
    bool whole = false;       // to be read to its end: going on past the bound is told
    bool past_limit = false;  // the list went on past its bound (read whole only)
    bool line_passed = false; // a line too long for the buffer was passed over
};

// Opens the list; false when it cannot be read (errno tells why). A list read `whole` tells
// whether it goes on past the bound (past_limit); any other ends quietly there.
bool open_list(const char* path, std::size_t limit, ListReader& reader, bool whole = false);
// The next whole line, without its line end; false at the list's end (a read that gives
// nothing), at its bound (past_limit) or at a failed read (error). A line longer than the
// buffer is passed over (line_passed).
bool next_line(ListReader& reader, const char*& line, const char*& line_end);
void close_list(ListReader& reader);
// The next field of a line, fields separated by blanks; of length 0 at the line's end.
const char* next_field(const char*& at, const char* end, std::size_t& length);

// What the table of mounts says of a mount, by its number.
enum class MountLine : std::uint8_t {
    absent,      // not in the table: taken out of the tree (a lazy unmount), or not yet read
    safe,        // root's, the run's user's, or a file system that answers for itself
    others_fuse, // a FUSE file system whose program another user runs
};

constexpr int MOUNT_TABLE_READ = 0;
constexpr int MOUNT_TABLE_UNOPENED = 1; // no table at all (no /proc)
constexpr int MOUNT_TABLE_UNREAD = 2;   // the opening or a read failed, the table ran past
                                        // MOUNT_TABLE_LIMIT, or a line did not parse

constexpr const char* MOUNT_TABLE_PATH = "/proc/self/mountinfo";

// Reads the table of mounts to its end, or until every mount asked for is found, and says
// what stands there of each.
int read_mount_table(std::span<const std::uint64_t> mounts, std::span<MountLine> lines,
                     const char* table = MOUNT_TABLE_PATH);

} // namespace newgame
