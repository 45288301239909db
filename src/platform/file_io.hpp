// The file service a system supplies: the types of a file, its identity and its errors, and
// the primitives on an open file (cut, positional read and write, close). Native error
// conditions come back sorted into FileError; which failure of the run they become is decided
// by the portable code (file_failure.hpp). The openings, written once over the walk along a
// name, are in file_opening.hpp.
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
    not_trusted,       // another user could have placed it: a link or a folder on the way, a hard
                       // link in a folder others write, a relative or writable interpreter
    not_regular_file,  // a FIFO, socket or device stands where the file should be
    changed_meanwhile, // something else took the name since it was looked at
    already_exists,    // an exclusive creation met a name that exists
    bad_position,      // the system refuses to move to the offset of a read or write
    other,
};

enum class FileAccess : std::uint8_t { read_write, write_only, read_only };

// Which file a name leads to: two names with one identity are one file.
struct FileIdentity {
    bool known = false; // false when the name leads to no file that opening would accept
    std::uint64_t volume = 0;
    std::uint64_t node = 0;
    std::uint64_t node_high = 0; // the upper half of a 128-bit file ID (Windows)
    // The mount the name reached the file through (Linux), 0 when not known: a folder named
    // by the operator's shell must lie in the working folder's mount. No part of which file it
    // is: one file may be reached through two mounts.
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

// Cuts an open file to length 0.
FileError empty_file(NativeFile file);
// One read at the offset (an interrupted call is retried); 0 bytes when the file ends there.
FileResult read_file_once(NativeFile file, std::uint64_t offset, std::span<std::byte> into);
// One positional write (an interrupted call is retried); the count may fall short.
FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from);
FileError close_file(NativeFile file);

// Sorts a native error number (errno, or a Windows error code) into a FileError.
FileError file_error_from_native(long native_code);

} // namespace newgame
