#include "platform/file_walk.hpp"

#include NEWGAME_CAPABILITIES_HEADER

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

void stand_in(WalkEnd& end, NativeFolder folder) {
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
    return is_safe_folder(folder) ? FileError::none : FileError::foreign_link;
}

FileError go_to_root(WalkEnd& end, WalkRules rules) {
    const FolderResult root = open_root_folder();
    if (root.error != FileError::none) {
        return root.error;
    }
    stand_in(end, root.folder);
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
        return go_to_root(end, rules);
    }
    return FileError::none;
}

// Follows the link that the current component names, if the rules allow it.
FileError follow_link(const EntryLook& link, const char* rest, WalkEnd& end, WalkRules rules,
                      int& links) {
    if (!link.trusted_owner) {
        return FileError::foreign_link;
    }
    const EntryLook& holder = holding_folder(end);
    if (holder.error != FileError::none) {
        return holder.error;
    }
    if (!is_closed_folder(holder)) {
        return FileError::foreign_link; // the players could have moved it in, or put another
    }
    if (++links > LINK_LIMIT) {
        return FileError::other; // a loop of links
    }
    if (const FileError read = read_link(end.folder, component, target); read != FileError::none) {
        return read;
    }
    return replace_by_target(rest, end, rules);
}

// One walk, from the start of the name to its last component.
FileError walk_once(const char* path, WalkRules rules, WalkEnd& end) {
    const std::size_t length = std::strlen(path);
    if (length >= sizeof pending) {
        return FileError::other;
    }
    std::memcpy(pending, path, length + 1);
    if (root_length(pending) > 0) {
        if (const FileError rooted = go_to_root(end, rules); rooted != FileError::none) {
            return rooted;
        }
    } else if (const FileError safe = require_safe_folder(end, rules); safe != FileError::none) {
        return safe;
    }
    int links = 0;
    const char* at = pending + root_length(pending);
    for (;;) {
        while (*at != '\0' && component_length(at) == 0) {
            ++at; // separators, more than one in a row included
        }
        if (*at == '\0') {
            return FileError::is_directory; // the name ends in a folder
        }
        const std::size_t size = component_length(at);
        std::memcpy(component, at, size);
        component[size] = '\0';
        at += size;
        const char* rest = at;
        while (*rest != '\0' && component_length(rest) == 0) {
            ++rest;
        }
        const bool last = *rest == '\0';
        if (!last) {
            const FolderResult inner = open_subfolder(end.folder, component);
            if (inner.error == FileError::none) {
                stand_in(end, inner.folder);
                if (const FileError safe = require_safe_folder(end, rules);
                    safe != FileError::none) {
                    return safe;
                }
                at = rest;
                continue;
            }
            if (inner.error == FileError::file_missing) {
                return FileError::path_missing;
            }
            if (inner.error != FileError::changed_meanwhile) {
                return inner.error;
            }
            // No folder: a link, or not a folder at all.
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
        end.name = component;
        end.look = look;
        return FileError::none;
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
        end.folder_look = look_at_folder(end.folder);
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
    close_folder(end.folder);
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
    // A second name may be a player's hard link. A system that resolves whole names itself
    // (Windows) keeps its own programs under several names, and there a hard link takes
    // write access to the file.
    const bool second_name = NAMES_HAVE_FOLDERS && program.link_count > 1;
    if (!program.trusted_owner || program.writable_by_others || second_name) {
        return FileError::foreign_link;
    }
    const EntryLook& holder = holding_folder(end);
    if (holder.error != FileError::none) {
        return holder.error;
    }
    return is_closed_folder(holder) ? FileError::none
                                    : FileError::foreign_link; // a player could have moved it in
}

} // namespace

FileError check_trusted_program(const char* path) {
    if (!is_absolute_path(path)) {
        return FileError::foreign_link; // it would be looked for where the players are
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
