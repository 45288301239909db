// What the platform does for the walk along a file's name (file_walk.hpp): look at one name in
// a folder without following it, open what was looked at, read a link, and find other
// programs' locks on a file just opened. The walk, written once, decides what to follow and what to
// refuse; these operations only report what the system shows.
#pragma once

#include "platform/file_io.hpp"

#include NEWGAME_PATH_LIMITS_HEADER

#include <cstddef>
#include <cstdint>
#include <span>

namespace newgame {

// A folder the walk stands in: the current directory until the walk opens another.
struct NativeFolder {
    std::intptr_t handle = -100; // the current directory
    bool operator==(const NativeFolder&) const = default;
};
constexpr NativeFolder CURRENT_FOLDER{};

enum class EntryKind : std::uint8_t { missing, regular, folder, link, other };

// One name as it stands, or a folder held open. An identity that is not known (a platform or
// a volume that gives none) is never compared.
struct EntryLook {
    FileError error = FileError::none; // why the name could not be looked at
    EntryKind kind = EntryKind::missing;
    FileIdentity identity{};
    bool trusted_owner = false;       // root (the administrator) or the user of the run owns it
    bool writable_by_others = false;  // someone besides root and its owner may write it
    bool sticky = false;              // a folder whose entries only their owners may move
    std::uint32_t link_count = 1;     // names the file has; 1 where the platform cannot tell
    bool opened_through_link = false; // the platform follows this checked link when opening
};

// Looks at the name in the folder; a link is shown as a link (unless the platform follows
// a checked link itself, opened_through_link), a missing name as EntryKind::missing.
EntryLook look_at_entry(NativeFolder folder, const char* name);
// Looks at the folder itself.
EntryLook look_at_folder(NativeFolder folder);

struct FolderResult {
    FileError error = FileError::none;
    NativeFolder folder{};
};
// The root that the absolute name starts with (root_length of it: "/", or a drive's or a
// share's root), held open.
FolderResult open_root_folder(const char* path);
// The folder of that name in the folder, never through a link: anything but a folder there is
// FileError::changed_meanwhile, so that the walk looks at the name.
FolderResult open_subfolder(NativeFolder folder, const char* name);
void close_folder(NativeFolder folder);

// The target of the link that was looked at, as text ending in a null character.
FileError read_link(NativeFolder folder, const char* name, std::span<char> into);

// Opens what was looked at under the name, following nothing further, never waiting; gives
// the identity of what it opened. FileError::changed_meanwhile when something else stands
// there now; sharing_violation when another program's claim refuses the opening.
FileResult open_entry(NativeFolder folder, const char* name, FileAccess access,
                      const EntryLook& looked);
// Creates the file under the name for writing, only if nothing stands there
// (FileError::already_exists otherwise); gives the identity of what it created.
FileResult create_entry(NativeFolder folder, const char* name, const EntryLook& looked);

// Another program's lock on the file just opened, before anything is written through it: a
// record lock (any that a lock of the whole file would meet), or a lock of the whole file.
// sharing_violation, or none; none too where the file system cannot be asked. A lock may be
// taken for an instant to find that out, never held or waited for; a lease is no lock here
// (the opening itself meets it).
FileError find_locks_on_file(NativeFile file);

// The mount that a folder the walk holds lies in (name nullptr), or that the entry under the
// name leads into, not followed, by its number: found without asking the file system
// anything, so that one whose program never answers cannot hold the look up. The folder
// held keeps its mount in the tree, and its number from being given to another, while the
// mount is looked up. not_trusted when the system gives no number.
struct MountLook {
    FileError error = FileError::none;
    bool found = false; // false when nothing stands under the name
    std::uint64_t mount = 0;
};
MountLook look_at_mount(NativeFolder folder, const char* name);
// The entry under the name held as it stands, not followed, nor opened for reading or
// writing, nor asked anything by its file system: so that a mount it leads into stays in the
// tree, and its number its own, while the mount is looked up. Closed with close_folder.
FolderResult hold_entry(NativeFolder folder, const char* name);

// What the system's table of mounts says of a mount.
enum class MountKind : std::uint8_t {
    safe,    // root's, the run's user's, or one that answers for itself
    others,  // another user's file system, whose program may never answer
    missing, // not in the table: taken out of the tree, whatever is still inside it
};
// Looks the mounts up in the system's table of mounts, all in one read: kinds[i] tells for
// mounts[i]. An error when the table cannot be read whole; every mount safe when the system
// keeps no table at all.
FileError find_mounts(std::span<const std::uint64_t> mounts, std::span<MountKind> kinds);

// How names are written: the length of the root at the start of an absolute name (0 for a
// relative one, and wherever the system resolves the whole name itself), and the length of
// the name's first component.
std::size_t root_length(const char* path);
std::size_t component_length(const char* path);
// Whether the name leads from the root of a file system or a drive, not from the current
// directory.
bool is_absolute_path(const char* path);

} // namespace newgame
