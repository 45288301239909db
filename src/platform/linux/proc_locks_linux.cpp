// Other programs' claims on files, from the system's list of every lock and lease.
#include "platform/file_entries.hpp"
#include "platform/linux/system_lists_linux.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/sysmacros.h>
#include <sys/types.h>

namespace newgame {

namespace {

// The claims kept in the run's files' identities at most: the run has four files.
constexpr std::size_t CLAIMS_LOOKED_FOR = 8;

// /proc/locks: "1: FLOCK  ADVISORY  WRITE 123 08:01:4567 0 EOF", a kind, then the file as its
// device (major and minor in hexadecimal) and inode; a waiting lock has "->" after the number.
// Only whole-file locks and leases (and NFS delegations, leases of the server's) are
// looked for here: a record lock is found on the opened file itself (find_record_locks).
void mark_claim(const char* line, const char* end, std::span<const std::uint64_t> devices,
                std::span<const FileIdentity> identities, std::span<bool> claimed) {
    const char* at = line;
    std::size_t length = 0;
    next_field(at, end, length); // the number
    const char* kind = next_field(at, end, length);
    if (length == 2 && std::strncmp(kind, "->", 2) == 0) {
        return; // waits for a lock, holds none
    }
    const bool whole_file_or_lease = (length == 5 && std::strncmp(kind, "FLOCK", 5) == 0) ||
                                     (length == 5 && std::strncmp(kind, "LEASE", 5) == 0) ||
                                     (length == 5 && std::strncmp(kind, "DELEG", 5) == 0);
    if (!whole_file_or_lease) {
        return;
    }
    for (int skipped = 0; skipped < 3; ++skipped) {
        next_field(at, end, length); // the mode, the access, the process
    }
    const char* file = next_field(at, end, length);
    char* after = nullptr;
    const unsigned long long major_number = std::strtoull(file, &after, 16);
    if (*after != ':') {
        return;
    }
    const unsigned long long minor_number = std::strtoull(after + 1, &after, 16);
    if (*after != ':') {
        return;
    }
    const unsigned long long inode = std::strtoull(after + 1, &after, 10);
    for (std::size_t i = 0; i < identities.size(); ++i) {
        const auto device = static_cast<dev_t>(devices[i]);
        if (identities[i].known && major_number == major(device) && minor_number == minor(device) &&
            inode == identities[i].node) {
            claimed[i] = true;
        }
    }
}

} // namespace

// The files are matched by their mounts' devices, as the lock list names them; where the mount
// is not known, by the device stat showed. Without /proc nothing can be found out: the
// openings go on as they would without a claim. Past the bound the list is not read: what
// stands there is not seen.
FileError find_claims(std::span<const FileIdentity> identities, std::span<bool> claimed) {
    for (bool& one : claimed) {
        one = false;
    }
    const std::size_t count =
        identities.size() < CLAIMS_LOOKED_FOR ? identities.size() : CLAIMS_LOOKED_FOR;
    std::uint64_t mounts[CLAIMS_LOOKED_FOR] = {};
    std::uint64_t devices[CLAIMS_LOOKED_FOR] = {};
    bool any_mount = false;
    for (std::size_t i = 0; i < count; ++i) {
        mounts[i] = identities[i].mount;
        any_mount = any_mount || mounts[i] != 0;
    }
    if (any_mount) {
        lock_devices_of_mounts(std::span(mounts, count), std::span(devices, count));
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (devices[i] == 0) {
            devices[i] = identities[i].volume;
        }
    }
    ListReader reader;
    if (!open_list("/proc/locks", LOCK_LIST_READ_LIMIT, reader)) {
        return errno == ENOENT ? FileError::none : file_error_from_native(errno);
    }
    const char* line = nullptr;
    const char* line_end = nullptr;
    while (next_line(reader, line, line_end)) {
        mark_claim(line, line_end, std::span(devices, count), identities.first(count), claimed);
    }
    close_list(reader);
    return reader.error == 0 ? FileError::none : file_error_from_native(reader.error);
}

} // namespace newgame
