// The openings of file_io.hpp, the same on every platform: the name is walked, what stands at
// its end is checked, and what is opened is the very file that was looked at.
#include "platform/file_io.hpp"
#include "platform/file_walk.hpp"

#include <array>

namespace newgame {

namespace {

// New attempts when the name changes between the look and the opening; only a name that
// keeps being replaced while it is opened reaches it.
constexpr int OPENING_ATTEMPTS = 40;

FileResult failed(FileError error) {
    return FileResult{error, {}, 0, {}};
}

// The whole-file locks and leases found on the files of the run. The system's list of them is
// read once a run, and no further than a bound, so that no player can make a run slow by
// holding many locks or by giving a game name to one fresh file after another: the files met
// ahead (look_for_claims) are looked for all at once, before their first openings. A lock
// taken after that look, or on a file that took a name since, is not seen, as one taken just
// after the opening is not. Record locks are looked for at every opening instead, on the
// opened file itself (find_record_locks).
struct ClaimsSeen {
    FileIdentity identity;
    bool claimed = false;
};
constexpr std::size_t CLAIMS_KEPT = 8;
std::array<ClaimsSeen, CLAIMS_KEPT> claims_seen;
std::size_t claims_seen_count = 0;
bool claims_list_read = false;
FileError claims_list_error = FileError::none; // why the one read of the list failed

const ClaimsSeen* seen_claims(const FileIdentity& identity) {
    for (std::size_t i = 0; i < claims_seen_count; ++i) {
        if (claims_seen[i].identity == identity) {
            return &claims_seen[i];
        }
    }
    return nullptr;
}

// Another program's claim on the file: sharing_violation, or none.
FileError claim_on(const FileIdentity& identity) {
    if (!identity.known) {
        return FileError::none; // nothing to look for it by
    }
    bool claimed = false;
    if (const ClaimsSeen* seen = seen_claims(identity)) {
        claimed = seen->claimed;
    } else if (claims_list_read) {
        return claims_list_error; // not in the one look: what stands there is not seen
    } else {
        claims_list_read = true;
        claims_list_error = find_claims(std::span(&identity, 1), std::span(&claimed, 1));
        if (claims_list_error != FileError::none) {
            return claims_list_error;
        }
        if (claims_seen_count < CLAIMS_KEPT) {
            claims_seen[claims_seen_count++] = ClaimsSeen{identity, claimed};
        }
    }
    return claimed ? FileError::sharing_violation : FileError::none;
}

// The opened file, or the opening refused when another program holds a record lock on it;
// nothing has been written through it yet.
FileResult with_record_locks_looked_for(const FileResult& opened) {
    const FileError locked = find_record_locks(opened.file);
    if (locked == FileError::none) {
        return opened;
    }
    close_file(opened.file);
    return failed(locked);
}

// Opens the regular file at the walk's end, or creates it when nothing is there and
// `create` is set. changed_meanwhile when the name changed since the walk looked at it.
FileResult open_at_end(WalkEnd& end, FileAccess access, bool create) {
    switch (end.look.kind) {
    case EntryKind::missing:
        if (!create) {
            return failed(FileError::file_missing);
        }
        if (FileResult made = create_entry(end.folder, end.name, end.look);
            made.error != FileError::already_exists) {
            return made;
        }
        return failed(FileError::changed_meanwhile); // it appeared meanwhile: look again
    case EntryKind::folder:
        return failed(FileError::is_directory);
    case EntryKind::regular:
        break;
    case EntryKind::link:
    case EntryKind::other:
        return failed(FileError::not_regular_file);
    }
    // A player who may write the folder could have given another file this name: with hard
    // links unprotected, a file of root's.
    if (end.look.link_count > 1) {
        const EntryLook& holder = holding_folder(end);
        if (holder.error != FileError::none) {
            return failed(holder.error);
        }
        if (holder.writable_by_others) {
            return failed(FileError::foreign_link);
        }
    }
    // Another program's claim refuses the run before the file is changed. Looked for before
    // the opening, by the identity looked at, which the opening must then match: no second
    // handle is needed while the file is open.
    if (const FileError claimed = claim_on(end.look.identity); claimed != FileError::none) {
        return failed(claimed);
    }
    FileResult opened = open_entry(end.folder, end.name, access, end.look);
    if (opened.error != FileError::none) {
        return opened;
    }
    if (opened.identity.known && end.look.identity.known &&
        !(opened.identity == end.look.identity)) {
        close_file(opened.file);
        return failed(FileError::changed_meanwhile); // another file took the name meanwhile
    }
    return with_record_locks_looked_for(opened);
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

void look_for_claims(std::span<const FileIdentity> identities) {
    std::array<FileIdentity, CLAIMS_KEPT> looked_for{};
    std::size_t count = 0;
    for (const FileIdentity& identity : identities) {
        if (identity.known && seen_claims(identity) == nullptr &&
            claims_seen_count + count < CLAIMS_KEPT) {
            looked_for[count++] = identity;
        }
    }
    if (count == 0 || claims_list_read) {
        return;
    }
    claims_list_read = true;
    std::array<bool, CLAIMS_KEPT> claimed{};
    claims_list_error =
        find_claims(std::span(looked_for.data(), count), std::span(claimed.data(), count));
    if (claims_list_error != FileError::none) {
        return; // each opening of a file looked for meets the error
    }
    for (std::size_t i = 0; i < count; ++i) {
        claims_seen[claims_seen_count++] = ClaimsSeen{looked_for[i], claimed[i]};
    }
}

FileIdentity identify_file(const char* name) {
    WalkEnd end;
    const FileError walked = walk_to(name, WalkRules::game_file, end);
    const FileIdentity identity = walked == FileError::none && end.look.kind == EntryKind::regular
                                      ? end.look.identity
                                      : FileIdentity{};
    end_walk(end);
    return identity;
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
