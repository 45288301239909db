// The rule for a game file with a second name, over walk steps that show what each case sets:
// a volume that gives no file identity above all, which no system at hand can show.
#include "platform/file_entries.hpp"
#include "platform/file_io.hpp"
#include "platform/file_opening.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace newgame {

namespace {

EntryLook shown_file;
EntryLook shown_folder;

} // namespace

// The steps: one name in the current directory, looked at as the case sets it.
EntryLook look_at_entry(NativeFolder /*folder*/, const char* /*name*/) {
    return shown_file;
}
EntryLook look_at_folder(NativeFolder /*folder*/) {
    return shown_folder;
}
FolderResult open_root_folder(const char* /*path*/) {
    return FolderResult{FileError::other, {}};
}
FolderResult open_subfolder(NativeFolder /*folder*/, const char* /*name*/) {
    return FolderResult{FileError::other, {}};
}
void close_folder(NativeFolder /*folder*/) {}
FileError read_link(NativeFolder /*folder*/, const char* /*name*/, std::span<char> /*into*/) {
    return FileError::other;
}
FileResult open_entry(NativeFolder /*folder*/, const char* /*name*/, FileAccess /*access*/,
                      const EntryLook& looked) {
    return FileResult{FileError::none, NativeFile{3}, 0, looked.identity};
}
FileResult create_entry(NativeFolder /*folder*/, const char* /*name*/,
                        const EntryLook& /*looked*/) {
    return FileResult{FileError::other, {}, 0, {}};
}
FileError find_locks_on_file(NativeFile /*file*/) {
    return FileError::none;
}
// Everything in one mount, the root's.
MountLook look_at_mount(NativeFolder /*folder*/, const char* /*name*/) {
    return MountLook{FileError::none, true, 1};
}
FolderResult hold_entry(NativeFolder /*folder*/, const char* /*name*/) {
    return FolderResult{FileError::other, {}};
}
FileError find_mounts(std::span<const std::uint64_t> /*mounts*/, std::span<MountKind> kinds) {
    for (MountKind& kind : kinds) {
        kind = MountKind::safe;
    }
    return FileError::none;
}
std::size_t root_length(const char* /*path*/) {
    return 0;
}
std::size_t component_length(const char* path) {
    return std::strlen(path);
}
bool is_absolute_path(const char* /*path*/) {
    return false;
}
FileError close_file(NativeFile /*file*/) {
    return FileError::none;
}
FileResult read_file_once(NativeFile file, std::uint64_t /*offset*/,
                          std::span<std::byte> /*into*/) {
    return FileResult{FileError::none, file, 0, {}};
}

namespace {

// A player who may change the folder could have given a file of root's that name; where the
// file has no identity, the run cannot tell it from another of its own files, in any folder.
TEST(SecondNameRule, AFileWithAnotherNameIsOpenedOnlyWhereNoPlayerCouldHaveLinkedIt) {
    struct Case {
        const char* what;
        std::uint32_t names;
        bool identity_known;
        bool folder_writable;
        bool folder_sticky;
        FileError expected;
    };
    const Case cases[] = {
        {"one name, in a folder others may write", 1, true, true, false, FileError::none},
        {"one name, no identity", 1, false, true, false, FileError::none},
        {"two names, in a folder of the operator's own", 2, true, false, false, FileError::none},
        {"two names, in a folder others may write", 2, true, true, false, FileError::not_trusted},
        {"two names, in a sticky folder", 2, true, true, true, FileError::not_trusted},
        {"two names, no identity, in the operator's folder", 2, false, false, false,
         FileError::not_trusted},
        {"two names, no identity, in a folder others may write", 2, false, true, false,
         FileError::not_trusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown_file = EntryLook{};
        shown_file.kind = EntryKind::regular;
        shown_file.trusted_owner = true;
        shown_file.link_count = c.names;
        if (c.identity_known) {
            shown_file.identity = FileIdentity{true, 7, 42, 0};
        }
        shown_folder = EntryLook{};
        shown_folder.kind = EntryKind::folder;
        shown_folder.trusted_owner = true;
        shown_folder.writable_by_others = c.folder_writable;
        shown_folder.sticky = c.folder_sticky;
        const FileResult opened = open_existing_file("LOCATION.DAT", FileAccess::read_write);
        EXPECT_EQ(opened.error, c.expected);
    }
}

} // namespace
} // namespace newgame
