// The openings of a game file by its name, the same on every system.
//
// Every opening promises the same things, whatever the directory holds: it never waits (a
// FIFO or a device does not block it); it follows a symbolic link, at any depth of the name,
// only when the link belongs to the user of the run or to the administrator and stands in a
// folder that nobody else can rearrange (else not_trusted, before anything is opened through
// it); it refuses a file with more than one name in a folder that others may write
// (not_trusted) and a file that another program holds a lock or lease on
// (sharing_violation), before the file is changed; and it gives only a regular file
// (anything else is not_regular_file or is_directory, found before the thing is opened for
// reading or writing, so that opening it has no effect on it). The walk along the name is
// written once (file_walk.hpp); the systems supply its steps (file_entries.hpp).
#pragma once

#include "platform/file_io.hpp"

#include <cstdint>
#include <span>

namespace newgame {

// Each opening gives the identity of the file it opened along with it.
// Opens an existing file; never creates, never truncates; no sharing restriction, no lock.
FileResult open_existing_file(const char* name, FileAccess access);
// Opens the file for writing, created when missing. An existing file keeps its bytes: the
// location file keeps its tail, and a text file is emptied (empty_file) only once it is known
// to be the name's own file.
FileResult open_or_create_for_writing(const char* name);
// Reads up to into.size() bytes at offset, in as many reads as it takes; a count short of
// that means the file ended.
FileResult read_file_at(NativeFile file, std::uint64_t offset, std::span<std::byte> into);

// Follows the name as opening does; no file is opened for reading or writing. The identity
// of the regular file that stands there (not known for anything else); the walk's error when
// the way to it fails, none when nothing stands there.
FileResult identify_file(const char* name);

} // namespace newgame
