// The walk along a file's name, one component at a time, with the rules that keep the paths
// behind the names the operator's. A folder is safe to pass through when root or the user of
// the run owns it and nobody else can write it, or it is sticky: nobody else can then move
// the operator's entries out, and a player cannot move a folder of the operator's in (that
// takes write access to the folder moved). A player can move a link or a file of the
// operator's into a sticky folder, though, so a link is followed, and a program started, only
// when root or the user of the run owns it and the folder that holds it is closed: owned by
// one of them and writable by nobody else, sticky or not. Written once for every platform;
// each platform supplies the steps (file_entries.hpp).
#pragma once

#include "platform/file_entries.hpp"

namespace newgame {

enum class WalkRules : std::uint8_t {
    game_file,       // links on the way checked; the folders passed through may be anyone's
    trusted_program, // besides, every folder from the start of the name down must be safe
};

// Where a walk ended: the folder that holds the last name (the walk's to close, end_walk),
// the name and what stands under it, every link followed.
struct WalkEnd {
    NativeFolder folder = CURRENT_FOLDER;
    const char* name = nullptr; // in the walk's own buffer, valid until the next walk
    EntryLook look{};
    EntryLook folder_look{}; // looked at only when a rule needs it (holding_folder)
    bool folder_looked = false;
    std::uint64_t mount = 0; // the mount of the folder, where others can mount file systems
};

// Safe to pass through on the way to a folder.
bool is_safe_folder(const EntryLook& folder);
// Safe to hold a link that is followed or a program that is started: nobody else can put one
// there.
bool is_closed_folder(const EntryLook& folder);
// The folder that holds the last name, looked at on first use.
const EntryLook& holding_folder(WalkEnd& end);

// Walks the name: every folder on the way is entered without following a link, and every
// link met, at any depth, is followed only under the rules. Where other users can mount file
// systems, no name is looked up in a mount, and no folder of one entered, before the mount is
// known to be no other user's (mount_checks.hpp): sharing_violation otherwise. A name that changes
// under the walk is walked afresh, a bounded number of times. Only one walk is under way at a time.
FileError walk_to(const char* path, WalkRules rules, WalkEnd& end);
void end_walk(WalkEnd& end);

// Whether a program may be started by that absolute name without any player being able to
// put another in its place: a regular file with no other name, owned by root or the user of
// the run, that nobody else can write, in a closed folder, every folder from the root down to
// it safe, every link on the way checked.
// FileError::none when it may; file_missing or path_missing when nothing stands there;
// not_trusted when it cannot be trusted.
FileError check_trusted_program(const char* path);

} // namespace newgame
