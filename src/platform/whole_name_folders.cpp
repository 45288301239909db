// The folder steps of a platform whose system resolves a whole name itself (Windows, DOS):
// the walk looks at a name as one component in the current directory, so there is no folder
// to open, step into or read a link from, and the current directory counts as safe.
#include "platform/file_entries.hpp"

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

} // namespace newgame
