// The system's list under /proc that the openings consult: the mounts of the run's own mount
// namespace (/proc/self/mountinfo). It is read a line at a time into a fixed buffer, and never
// further than a bound: what a player can make it hold must not decide what a run costs.
#pragma once

#include <cstddef>
#include <span>

namespace newgame {

// No more of /proc/self/mountinfo is read at a time: a few thousand mounts.
constexpr std::size_t MOUNT_LIST_READ_LIMIT = std::size_t{1024} * 1024;

// One read of a list, a line at a time, through one fixed buffer.
struct ListReader {
    int fd = -1;
    std::size_t read_total = 0;
    std::size_t limit = 0;
    std::size_t start = 0; // the next line's first byte in the buffer
    std::size_t end = 0;   // the end of what the buffer holds
    bool ended = false;
    bool skipping = false; // within a line longer than the buffer
    int error = 0;         // errno of a failed read, 0 when none
};

// Opens the list; false when it cannot be read (errno tells why).
bool open_list(const char* path, std::size_t limit, ListReader& reader);
// The next whole line, without its line end; false at the list's end or its bound. A line
// longer than the buffer is passed over.
bool next_line(ListReader& reader, const char*& line, const char*& line_end);
void close_list(ListReader& reader);
// The next field of a line, fields separated by blanks; of length 0 at the line's end.
const char* next_field(const char*& at, const char* end, std::size_t& length);

// Whether a game name in the current directory is a mount point, or the current directory
// lies in another user's FUSE file system: a file system whose answers a player's program
// gives may never give one, and a run that looked at the name would wait for ever. -1 when
// one is found, 0 when none is (or nothing can be found out without /proc), else the errno of
// the failure to get the directory's name or to read the list of mounts.
int mounts_may_stall(std::span<const char* const> names);

} // namespace newgame
