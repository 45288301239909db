// Which mounts a walk may look inside. A file system whose answers another user's program
// gives (FUSE) may never give one, and what it does give is that user's: no name inside one
// is looked up, no folder of one entered, before its mount is known to be safe. A mount is
// known by its number, which the system gives for a folder held open without asking the file
// system; the table of mounts is read only where a walk crosses into a mount not known yet,
// so that a run whose names never leave the root's file system reads it not at all, and one
// whose game lies on another reads it once. Used only where others can mount file systems.
#pragma once

#include "platform/file_entries.hpp"

#include <cstdint>

namespace newgame {

// The mount of the root that a walk from the root starts in: the system's own, which no other
// user can mount over, taken as safe without the table.
void note_root_mount(std::uint64_t mount);
// FileError::none when names in the mount may be looked up; sharing_violation when it is
// another user's file system, or no longer in the tree (a lazy unmount), or when the table of
// mounts cannot be read whole.
FileError check_mount(std::uint64_t mount);
// The mount of the folder the walk holds, checked: none and the number, or the refusal.
FileError check_folder_mount(NativeFolder folder, std::uint64_t& mount);

} // namespace newgame
