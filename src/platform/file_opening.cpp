// The openings of file_opening.hpp, the same on every system: the name is walked, what stands at
// its end is checked, and what is opened is the very file that was looked at.
#include "platform/file_opening.hpp"

#include "platform/contract.hpp"
#include "platform/file_walk.hpp"

namespace newgame {

namespace {

// New attempts when the name changes between the look and the opening; only a name that
// keeps being replaced while it is opened reaches it.
constexpr int OPENING_ATTEMPTS = 40;

FileResult failed(FileError error) {
    return FileResult{error, {}, 0, {}};
}

// Nothing stands at the walk's end: created when asked. changed_meanwhile when something
// appeared there since the walk looked.
FileResult create_at_end(WalkEnd& end, bool create) {
    if (!create) {
        return failed(FileError::file_missing);
    }
    if (FileResult made = create_entry(end.folder, end.name, end.look);
        made.error != FileError::already_exists) {
        return made;
    }
    return failed(FileError::changed_meanwhile); // it appeared meanwhile: look again
}

// Only a regular file is opened.
FileError refuse_by_kind(EntryKind kind) {
    switch (kind) {
    case EntryKind::regular:
    case EntryKind::missing:
        return FileError::none;
    case EntryKind::folder:
        return FileError::is_directory;
    case EntryKind::link:
    case EntryKind::other:
        break;
    }
    return FileError::not_regular_file;
}

// A player who may write the folder could have given another file this name: with hard
// links unprotected, a file of root's. Only a system with folders has one that others write,
// or a second name at all. A file without a known identity and with another name could be
// another of the run's files under that name, which nothing would tell: refused in any folder.
FileError refuse_hard_link(WalkEnd& end) {
    if (!NAMES_HAVE_FOLDERS || end.look.link_count <= 1) {
        return FileError::none;
    }
    if (!end.look.identity.known) {
        return FileError::not_trusted;
    }
    const EntryLook& holder = holding_folder(end);
    if (holder.error != FileError::none) {
        return holder.error;
    }
    return holder.writable_by_others ? FileError::not_trusted : FileError::none;
}

// The opened file, or the opening refused when another program holds a lock on it (a record
// lock, or a whole-file lock); nothing has been written through it yet. A lease refused the
// opening itself. Left out where the system refuses a claimed file itself.
FileResult with_locks_looked_for(const FileResult& opened) {
    if constexpr (CLAIMS_ARE_LOOKED_FOR) {
        const FileError locked = find_locks_on_file(opened.file);
        if (locked != FileError::none) {
            close_file(opened.file);
            return failed(locked);
        }
    }
    return opened;
}

// Opens the file that was looked at, and only that one: changed_meanwhile when another file
// took the name since.
FileResult open_looked_at(WalkEnd& end, FileAccess access) {
    FileResult opened = open_entry(end.folder, end.name, access, end.look);
    if (opened.error != FileError::none) {
        return opened;
    }
    if (opened.identity.known && end.look.identity.known &&
        !(opened.identity == end.look.identity)) {
        close_file(opened.file);
        return failed(FileError::changed_meanwhile);
    }
    return with_locks_looked_for(opened);
}

// Opens the regular file at the walk's end, or creates it when nothing is there and
// `create` is set. changed_meanwhile when the name changed since the walk looked at it.
FileResult open_at_end(WalkEnd& end, FileAccess access, bool create) {
    if (end.look.kind == EntryKind::missing) {
        return create_at_end(end, create);
    }
    if (const FileError kind = refuse_by_kind(end.look.kind); kind != FileError::none) {
        return failed(kind);
    }
    if (const FileError linked = refuse_hard_link(end); linked != FileError::none) {
        return failed(linked);
    }
    return open_looked_at(end, access);
}

FileResult open_regular_file(const char* name, FileAccess access, bool create) {
    for (int attempt = 0; attempt < OPENING_ATTEMPTS; ++attempt) {
        WalkEnd end;
        const FileError walked = walk_to(name, WalkRules::game_file, end);
        const FileResult opened =
            walked == FileError::none ? open_at_end(end, access, create) : failed(walked);
        end_walk(end);
        if (opened.error != FileError::changed_meanwhile) {
            return opened;
        }
    }
    return failed(FileError::other);
}

} // namespace

FileResult open_existing_file(const char* name, FileAccess access) {
    return open_regular_file(name, access, false);
}

FileResult open_or_create_for_writing(const char* name) {
    return open_regular_file(name, FileAccess::write_only, true);
}

FileResult identify_file(const char* name) {
    WalkEnd end;
    const FileError walked = walk_to(name, WalkRules::game_file, end);
    FileResult found;
    if (walked != FileError::none) {
        found.error = walked == FileError::file_missing ? FileError::none : walked;
    } else if (end.look.kind == EntryKind::regular) {
        found.identity = end.look.identity;
    }
    end_walk(end);
    return found;
}

FileResult read_file_at(NativeFile file, std::uint64_t offset, std::span<std::byte> into) {
    std::size_t total = 0;
    while (total < into.size()) {
        const FileResult got = read_file_once(file, offset + total, into.subspan(total));
        if (got.error != FileError::none) {
            return FileResult{got.error, file, total, {}};
        }
        if (got.count == 0) {
            break; // the file ends here
        }
        total += got.count;
    }
    return FileResult{FileError::none, file, total, {}};
}

} // namespace newgame
