// The platform's file service: open, create, positional read and write, close.
// Native error conditions come back sorted into FileError; which failure of the run
// they become is decided by the portable code (file_failure.hpp).
//
// Every opening promises the same things, whatever the directory holds: it never waits (a
// FIFO or a device does not block it); it follows a symbolic link, at any depth of the name,
// only when the link belongs to the user of the run or to the administrator and stands in a
// folder that nobody else can rearrange (else foreign_link, before anything is opened through
// it); it refuses a file with more than one name in a folder that others may write
// (foreign_link) and a file that another program holds a lock or lease on
// (sharing_violation), before the file is changed; and it gives only a regular file
// (anything else is not_regular_file or is_directory, found before the thing is opened for
// reading or writing, so that opening it has no effect on it). The walk along the name is
// written once (file_walk.hpp); the platforms supply its steps (file_entries.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace newgame {

struct NativeFile {
    std::intptr_t handle = -1;
};

enum class FileError : std::uint8_t {
    none,
    file_missing,      // the file itself does not exist
    path_missing,      // a directory on the way does not exist
    access_denied,     // permissions refuse the access asked for
    is_directory,      // a directory stands where the file should be
    sharing_violation, // another program holds a sharing or lock claim
    write_protected,   // the medium or file system may not be written
    no_handles,        // no file handle left, in the process or the system
    no_space,          // the medium or the directory is full
    out_of_memory,
    io_error, // data, seek, sector, read fault or general device failure
    no_such_unit,
    not_ready,
    write_fault,
    unknown_media,
    foreign_link,      // a link or a name on the way that another user could have placed
    not_regular_file,  // a FIFO, socket or device stands where the file should be
    changed_meanwhile, // something else took the name since it was looked at
    already_exists,    // an exclusive creation met a name that exists
    other,
};

enum class FileAccess : std::uint8_t { read_write, write_only, read_only };

// Which file a name leads to: two names with one identity are one file.
struct FileIdentity {
    bool known = false; // false when the name leads to no file that opening would accept
    std::uint64_t volume = 0;
    std::uint64_t node = 0;
    std::uint64_t node_high = 0; // the upper half of a 128-bit file ID (Windows)
    // The mount the name reached the file through (Linux), 0 when not known: where the lock
    // list is to look for it. No part of which file it is: one file may be reached through
    // two mounts.
    std::uint64_t mount = 0;
    bool operator==(const FileIdentity& other) const {
        return known == other.known && volume == other.volume && node == other.node &&
               node_high == other.node_high;
    }
};

struct FileResult {
    FileError error = FileError::none;
    NativeFile file{};
    std::size_t count = 0;   // bytes moved by a read or write
    FileIdentity identity{}; // the file an opening opened, as the opening saw it
};

// Each opening gives the identity of the file it opened along with it.
// Opens an existing file; never creates, never truncates; no sharing restriction, no lock.
FileResult open_existing_file(const char* name, FileAccess access);
// Opens the file for writing, created when missing. An existing file keeps its bytes: the
// location file keeps its tail, and a text file is emptied (empty_file) only once it is known
// to be the name's own file.
FileResult open_or_create_for_writing(const char* name);
// Cuts an open file to length 0.
FileError empty_file(NativeFile file);
// Reads up to into.size() bytes at offset, in as many reads as it takes; a count short of
// that means the file ended.
FileResult read_file_at(NativeFile file, std::uint64_t offset, std::span<std::byte> into);
// One positional write (an interrupted call is retried); the count may fall short.
FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from);
FileError close_file(NativeFile file);

// Whether a file system that another user answers for could hold up the openings of these
// names in the current directory (a mount at one of them, the directory in another user's
// FUSE file system), found without looking at them: sharing_violation when one could, an
// error when the directory's own name cannot be had, none otherwise and where the platform
// has no such file systems.
FileError find_stalling_mounts(std::span<const char* const> names);
// Follows the name as opening does; no file is opened for reading or writing.
FileIdentity identify_file(const char* name);
// Looks for other programs' claims on these files all at once, ahead of their openings, which
// then go by what was found instead of looking again.
void look_for_claims(std::span<const FileIdentity> identities);
// The open file with its identity. An open file always has one: a failure to get it is an
// error of the file.
FileResult identify_open_file(NativeFile file);

// Sorts a native error number (errno, or a Windows error code) into a FileError.
FileError file_error_from_native(long native_code);

} // namespace newgame
