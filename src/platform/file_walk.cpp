#include "platform/file_walk.hpp"

#include "platform/contract.hpp"
#include "platform/mount_checks.hpp"

#include <cstring>

namespace newgame {

namespace {

// Fresh walks when the name changes under one; only a name that keeps being replaced
// while it is walked reaches it.
constexpr int WALK_ATTEMPTS = 40;

// The walk's texts, kept out of the stack: what is left of the name to walk, the component
// being looked at, and the target of a link met.
char pending[PATH_TEXT_LIMIT];
char component[PATH_TEXT_LIMIT];
char target[PATH_TEXT_LIMIT];

// The walk goes on from the folder, which it now holds instead of the one it stood in.
void move_into_folder(WalkEnd& end, NativeFolder folder) {
    close_folder(end.folder);
    end.folder = folder;
    end.folder_looked = false;
}

// The walk stands in a folder that the rules ask to be safe, or it stops.
FileError require_safe_folder(WalkEnd& end, WalkRules rules) {
    if (rules != WalkRules::trusted_program) {
        return FileError::none;
    }
    const EntryLook& folder = holding_folder(end);
    if (folder.error != FileError::none) {
        return folder.error;
    }
    return is_safe_folder(folder) ? FileError::none : FileError::not_trusted;
}

// The mount of the folder the walk now holds: the root's is the system's own; any other is
// checked before anything in it is looked at. Left out where nobody else mounts anything.
FileError enter_mount(WalkEnd& end, bool root) {
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        if (root) {
            const MountLook look = look_at_mount(end.folder, nullptr);
            if (look.error != FileError::none) {
                return look.error;
            }
            note_root_mount(look.mount);
            end.mount = look.mount;
            return FileError::none;
        }
        const std::uint64_t before = end.mount;
        const MountLook look = look_at_mount(end.folder, nullptr);
        if (look.error != FileError::none) {
            return look.error;
        }
        end.mount = look.mount;
        return look.mount == before ? FileError::none : check_mount(look.mount);
    } else {
        return FileError::none;
    }
}

// Whether the name in the folder the walk holds may be looked at: it may lead into another
// mount (a mount point), whose file system would be asked about it. Left out where nobody
// else mounts anything.
FileError check_name_mount(const WalkEnd& end) {
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        const MountLook look = look_at_mount(end.folder, component);
        if (look.error != FileError::none) {
            return look.error;
        }
        if (!look.found || look.mount == end.mount) {
            return FileError::none; // the folder held keeps its mount, and its number
        }
        // A mount point: held while its mount is looked up, by the number it has now.
        const FolderResult held = hold_entry(end.folder, component);
        if (held.error != FileError::none) {
            return held.error;
        }
        const MountLook mount = look_at_mount(held.folder, nullptr);
        const FileError verdict = mount.error != FileError::none ? mount.error
                                  : mount.mount == end.mount     ? FileError::changed_meanwhile
                                                                 : check_mount(mount.mount);
        close_folder(held.folder);
        return verdict;
    } else {
        return FileError::none;
    }
}

FileError go_to_root(const char* path, WalkEnd& end, WalkRules rules) {
    const FolderResult root = open_root_folder(path);
    if (root.error != FileError::none) {
        return root.error;
    }
    move_into_folder(end, root.folder);
    if (const FileError mount = enter_mount(end, true); mount != FileError::none) {
        return mount;
    }
    return require_safe_folder(end, rules);
}

// The link's target takes the place of the link in what is left to walk: a relative target
// goes on from the folder that holds the link, an absolute one from the root.
FileError replace_by_target(const char* rest, WalkEnd& end, WalkRules rules) {
    const std::size_t target_length = std::strlen(target);
    const std::size_t rest_length = std::strlen(rest);
    if (target_length + 1 + rest_length >= sizeof pending) {
        return FileError::other; // no name that long can be opened
    }
    // rest lies inside pending: moved up first, then the target put before it.
    std::memmove(pending + target_length + 1, rest, rest_length + 1);
    std::memcpy(pending, target, target_length);
    pending[target_length] = rest_length > 0 ? '/' : '\0';
    if (root_length(pending) > 0) {
        return go_to_root(pending, end, rules);
    }
    return FileError::none;
}

// Follows the link that the current component names, if the rules allow it.
FileError follow_link(const EntryLook& link, const char* rest, WalkEnd& end, WalkRules rules,
                      int& links) {
    if (!link.trusted_owner) {
        return FileError::not_trusted;
    }
    const EntryLook& holder = holding_folder(end);
    if (holder.error != FileError::none) {
        return holder.error;
    }
    if (!is_closed_folder(holder)) {
        return FileError::not_trusted; // the players could have moved it in, or put another
    }
    if (++links > LINK_LIMIT) {
        return FileError::other; // a loop of links
    }
    if (const FileError read = read_link(end.folder, component, target); read != FileError::none) {
        return read;
    }
    return replace_by_target(rest, end, rules);
}

// Copies the name and stands where it starts: at the root for an absolute name, in the current
// folder for a relative one, either checked under the rules.
FileError begin_walk(const char* path, WalkRules rules, WalkEnd& end) {
    const std::size_t length = std::strlen(path);
    if (length >= sizeof pending) {
        return FileError::other; // no name that long can be opened
    }
    std::memcpy(pending, path, length + 1);
    if (root_length(pending) > 0) {
        return go_to_root(pending, end, rules);
    }
    if constexpr (OTHERS_MOUNT_FILE_SYSTEMS) {
        if (const FileError mount = check_folder_mount(CURRENT_FOLDER, end.mount);
            mount != FileError::none) {
            return mount;
        }
    }
    return require_safe_folder(end, rules);
}

// Takes the component at `at`, separators before it skipped (more than one in a row
// included), into `component`; `rest` is what follows it, its separators skipped. False when
// the name ends in a folder.
bool take_component(const char*& at, const char*& rest) {
    while (*at != '\0' && component_length(at) == 0) {
        ++at;
    }
    if (*at == '\0') {
        return false;
    }
    const std::size_t size = component_length(at);
    std::memcpy(component, at, size);
    component[size] = '\0';
    at += size;
    rest = at;
    while (*rest != '\0' && component_length(rest) == 0) {
        ++rest;
    }
    return true;
}

// Steps into the component as a folder, never through a link. `entered` stays false when no
// folder stands there (a link, or not a folder at all), which is then looked at.
FileError enter_folder(WalkEnd& end, WalkRules rules, bool& entered) {
    const FolderResult inner = open_subfolder(end.folder, component);
    if (inner.error == FileError::none) {
        move_into_folder(end, inner.folder);
        entered = true;
        if (const FileError mount = enter_mount(end, false); mount != FileError::none) {
            return mount;
        }
        return require_safe_folder(end, rules);
    }
    if (inner.error == FileError::file_missing) {
        return FileError::path_missing;
    }
    return inner.error == FileError::changed_meanwhile ? FileError::none : inner.error;
}

// The walk's end at the last component, as it stands.
FileError end_at(WalkEnd& end, const EntryLook& look) {
    end.name = component;
    end.look = look;
    return FileError::none;
}

// One walk through the folders, from the start of the name to its last component; left out
// where names have none.
[[maybe_unused]] FileError walk_through_folders(const char* path, WalkRules rules, WalkEnd& end) {
    if (const FileError begun = begin_walk(path, rules, end); begun != FileError::none) {
        return begun;
    }
    int links = 0;
    const char* at = pending + root_length(pending);
    for (;;) {
        const char* rest = nullptr;
        if (!take_component(at, rest)) {
            return FileError::is_directory; // the name ends in a folder
        }
        const bool last = *rest == '\0';
        if (!last) {
            bool entered = false;
            if (const FileError stepped = enter_folder(end, rules, entered);
                stepped != FileError::none) {
                return stepped;
            }
            if (entered) {
                at = rest;
                continue;
            }
        }
        if (const FileError mount = check_name_mount(end); mount != FileError::none) {
            return mount;
        }
        const EntryLook look = look_at_entry(end.folder, component);
        if (look.error != FileError::none) {
            return look.error;
        }
        if (look.kind == EntryKind::link) {
            if (const FileError followed = follow_link(look, rest, end, rules, links);
                followed != FileError::none) {
                return followed;
            }
            at = pending + root_length(pending);
            continue;
        }
        if (!last) {
            // A folder here means it appeared since the opening of the folder failed.
            return look.kind == EntryKind::folder ? FileError::changed_meanwhile
                                                  : FileError::path_missing;
        }
        return end_at(end, look);
    }
}

// On a system that resolves a whole name itself, the name is one entry of the current folder,
// which counts as safe; a checked link on it the system follows itself (opened_through_link),
// and any other is refused. Left out where names have folders.
[[maybe_unused]] FileError look_at_whole_name(const char* path, WalkEnd& end) {
    const std::size_t length = std::strlen(path);
    if (length >= sizeof component) {
        return FileError::other; // no name that long can be opened
    }
    if (length == 0) {
        return FileError::is_directory;
    }
    std::memcpy(component, path, length + 1);
    const EntryLook look = look_at_entry(CURRENT_FOLDER, component);
    if (look.error != FileError::none) {
        return look.error;
    }
    if (look.kind == EntryKind::link) {
        return look.trusted_owner ? FileError::other : FileError::not_trusted;
    }
    return end_at(end, look);
}

FileError walk_once(const char* path, WalkRules rules, WalkEnd& end) {
    if constexpr (NAMES_HAVE_FOLDERS) {
        return walk_through_folders(path, rules, end);
    } else {
        return look_at_whole_name(path, end);
    }
}

} // namespace

bool is_safe_folder(const EntryLook& folder) {
    return folder.kind == EntryKind::folder && folder.trusted_owner &&
           (!folder.writable_by_others || folder.sticky);
}

bool is_closed_folder(const EntryLook& folder) {
    return folder.kind == EntryKind::folder && folder.trusted_owner && !folder.writable_by_others;
}

const EntryLook& holding_folder(WalkEnd& end) {
    if (!end.folder_looked) {
        if constexpr (NAMES_HAVE_FOLDERS) {
            end.folder_look = look_at_folder(end.folder);
        } else {
            // The current folder, where a whole name is resolved: nobody else's to rearrange.
            end.folder_look.kind = EntryKind::folder;
            end.folder_look.trusted_owner = true;
        }
        end.folder_looked = true;
    }
    return end.folder_look;
}

FileError walk_to(const char* path, WalkRules rules, WalkEnd& end) {
    for (int attempt = 0; attempt < WALK_ATTEMPTS; ++attempt) {
        end_walk(end);
        const FileError walked = walk_once(path, rules, end);
        if (walked != FileError::changed_meanwhile) {
            return walked;
        }
    }
    return FileError::other;
}

void end_walk(WalkEnd& end) {
    if constexpr (NAMES_HAVE_FOLDERS) {
        close_folder(end.folder);
    }
    end = WalkEnd{};
}

namespace {

// What the walk to a program found at the name's end: none when it may be started.
FileError verdict_on_program(WalkEnd& end) {
    const EntryLook& program = end.look;
    switch (program.kind) {
    case EntryKind::missing:
        return FileError::file_missing;
    case EntryKind::folder:
        return FileError::is_directory;
    case EntryKind::regular:
        break;
    case EntryKind::link:
    case EntryKind::other:
        return FileError::not_regular_file;
    }
    // A second name may be a player's hard link, where the system's own programs have one name.
    const bool second_name = PROGRAMS_HAVE_ONE_NAME && program.link_count > 1;
    if (!program.trusted_owner || program.writable_by_others || second_name) {
        return FileError::not_trusted;
    }
    const EntryLook& holder = holding_folder(end);
    if (holder.error != FileError::none) {
        return holder.error;
    }
    return is_closed_folder(holder) ? FileError::none
                                    : FileError::not_trusted; // a player could have moved it in
}

} // namespace

FileError check_trusted_program(const char* path) {
    if (!is_absolute_path(path)) {
        return FileError::not_trusted; // it would be looked for where the players are
    }
    WalkEnd end;
    FileError verdict = walk_to(path, WalkRules::trusted_program, end);
    if (verdict == FileError::none) {
        verdict = verdict_on_program(end);
    }
    end_walk(end);
    return verdict;
}

} // namespace newgame
