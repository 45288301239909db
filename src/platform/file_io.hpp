// The platform's file service: open, create, positional read and write, close.
// Native error conditions come back sorted into FileError; which failure of the run
// they become is decided by the portable code (file_failure.hpp).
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
    other,
};

enum class FileAccess : std::uint8_t { read_write, write_only, read_only };

struct FileResult {
    FileError error = FileError::none;
    NativeFile file{};
    std::size_t count = 0; // bytes moved by a read or write
};

// Opens an existing file; never creates, never truncates; no sharing restriction, no lock.
FileResult open_existing_file(const char* name, FileAccess access);
// Creates the file when missing and opens it for writing; an existing file keeps its bytes.
FileResult create_file_keeping_contents(const char* name);
// Opens the file for writing, created when missing, emptied when present.
FileResult create_or_empty_file(const char* name);
// Reads up to into.size() bytes at offset; a count short of that means the file ended.
FileResult read_file_at(NativeFile file, std::uint64_t offset, std::span<std::byte> into);
// One positional write (an interrupted call is retried); the count may fall short.
FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from);
FileError close_file(NativeFile file);

// Sorts a native error number (errno, or a Windows error code) into a FileError.
FileError file_error_from_native(long native_code);

} // namespace newgame
