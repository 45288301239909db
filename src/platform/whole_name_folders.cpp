// The folder steps of a platform whose system resolves a whole name itself (Windows, DOS):
// the walk looks at a name as one component in the current directory, so there is no folder
// to open, step into or read a link from, and the current directory counts as safe.
#include "platform/file_entries.hpp"

#include <cstring>

namespace newgame {

EntryLook look_at_folder(NativeFolder /*folder*/) {
    EntryLook look;
    look.kind = EntryKind::folder;
    look.trusted_owner = true;
    return look;
}

FolderResult open_root_folder() {
    return FolderResult{FileError::other, {}};
}

FolderResult open_subfolder(NativeFolder /*folder*/, const char* /*name*/) {
    return FolderResult{FileError::other, {}};
}

void close_folder(NativeFolder /*folder*/) {}

FileError read_link(NativeFolder /*folder*/, const char* /*name*/, std::span<char> /*into*/) {
    return FileError::other;
}

// Such a system refuses an opening that another program's claim forbids itself (Windows'
// sharing violation, DOS with SHARE loaded), and a read or write of a locked range: there is
// nothing to look for beforehand.
FileError find_claims(std::span<const FileIdentity> /*identities*/, std::span<bool> claimed) {
    for (bool& one : claimed) {
        one = false;
    }
    return FileError::none;
}

FileError find_record_locks(NativeFile /*file*/) {
    return FileError::none;
}

// Nothing but the system itself answers for a name.
FileError find_stalling_mounts(std::span<const char* const> /*names*/) {
    return FileError::none;
}

// The whole name is one component.
std::size_t root_length(const char* /*path*/) {
    return 0;
}

std::size_t component_length(const char* path) {
    return std::strlen(path);
}

} // namespace newgame
