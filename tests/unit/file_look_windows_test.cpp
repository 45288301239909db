// What a Windows look makes of file IDs and reparse tags: an ID that names no file in
// particular is an unknown identity, and only links, placeholders and WSL's special files
// are told apart from files in their own right.
#include "platform/windows/file_look_windows.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace newgame {
namespace {

using FileId = std::array<unsigned char, 16>;

FileId id_of(std::uint64_t low, std::uint64_t high) {
    FileId id{};
    for (std::size_t i = 0; i < 8; ++i) {
        id[i] = static_cast<unsigned char>(low >> (8 * i));
        id[8 + i] = static_cast<unsigned char>(high >> (8 * i));
    }
    return id;
}

constexpr std::uint64_t ALL_ONES = ~std::uint64_t{0};

TEST(FileIdentityRule, AnIdOfZeroOrAllOnesIsUnknown) {
    struct Case {
        const char* what;
        std::uint64_t low;
        std::uint64_t high;
        bool known;
    };
    const Case cases[] = {
        {"zero", 0, 0, false},
        {"all ones", ALL_ONES, ALL_ONES, false},
        {"an NTFS index", 0x0005000000001234, 0, true},
        {"a ReFS ID with its upper half", 0x0000000000000042, 0x00000000000A0001, true},
        {"all ones below only", ALL_ONES, 0, true},
        {"zero below only", 0, 7, true},
    };
    for (const Case& c : cases) {
        const FileId id = id_of(c.low, c.high);
        const FileIdentity identity = identity_from_file_id(0x1122334455667788, id);
        EXPECT_EQ(identity.known, c.known) << c.what;
        if (c.known) {
            EXPECT_EQ(identity, (FileIdentity{true, 0x1122334455667788, c.low, c.high})) << c.what;
        } else {
            EXPECT_EQ(identity, FileIdentity{}) << c.what;
        }
    }
    // Two ReFS files whose lower halves agree are two files.
    EXPECT_NE(identity_from_file_id(9, id_of(5, 1)), identity_from_file_id(9, id_of(5, 2)));
}

TEST(FileIdentityRule, AnIndexOfZeroOrAllOnesIsUnknown) {
    EXPECT_EQ(identity_from_file_index(0xABCD, 0), FileIdentity{});
    EXPECT_EQ(identity_from_file_index(0xABCD, ALL_ONES), FileIdentity{});
    EXPECT_EQ(identity_from_file_index(0xABCD, 0x0001000000000010),
              (FileIdentity{true, 0xABCD, 0x0001000000000010, 0}));
}

TEST(ReparseTags, OnlyLinksPlaceholdersAndSpecialFilesAreToldApart) {
    const std::pair<std::uint32_t, ReparseKind> cases[] = {
        {IO_REPARSE_TAG_SYMLINK, ReparseKind::link},
        {IO_REPARSE_TAG_MOUNT_POINT, ReparseKind::link},
        {IO_REPARSE_TAG_CLOUD, ReparseKind::served},
        {IO_REPARSE_TAG_CLOUD_1, ReparseKind::served},
        {IO_REPARSE_TAG_CLOUD_F, ReparseKind::served},
        {IO_REPARSE_TAG_DEDUP, ReparseKind::served},
        {IO_REPARSE_TAG_AF_UNIX, ReparseKind::not_a_file},
        {0xA000001D, ReparseKind::not_a_file}, // WSL symbolic link
        {0x80000024, ReparseKind::not_a_file}, // WSL FIFO
        {0x80000025, ReparseKind::not_a_file}, // WSL character device
        {0x80000026, ReparseKind::not_a_file}, // WSL block device
        {IO_REPARSE_TAG_WOF, ReparseKind::as_it_is},
        {IO_REPARSE_TAG_HSM, ReparseKind::as_it_is},
        {IO_REPARSE_TAG_APPEXECLINK, ReparseKind::as_it_is},
        {IO_REPARSE_TAG_PROJFS, ReparseKind::as_it_is},
        {0x9000001B, ReparseKind::as_it_is}, // the cloud tag's neighbour
    };
    for (const auto& [tag, kind] : cases) {
        EXPECT_EQ(reparse_kind(tag), kind) << std::hex << tag;
    }
}

// Where the walk starts a name: the root of a drive or a share, walked one folder at a time;
// a name in the system's device space is one component that the system resolves.
TEST(WindowsNames, RootsAndComponents) {
    struct Case {
        const char* name;
        std::size_t root;
        std::size_t first; // the first component after the root
    };
    const Case cases[] = {
        {R"(C:\Windows\cmd.exe)", 3, 7},
        {"c:/Windows/cmd.exe", 3, 7},
        {R"(\\?\C:\Windows)", 7, 7},
        {R"(\\.\C:\Windows)", 7, 7},
        {R"(\\server\share\games\x)", 15, 5},
        {R"(\\server\share)", 14, 0},
        {R"(\\?\UNC\server\share\games)", 21, 5},
        {R"(\\?\Volume{0b1c2d3e-0000-0000-0000-100000000000}\games)", 49, 5},
        // Relative to the current drive or directory: no root.
        {"LOCATION.DAT", 0, 12},
        {"C:LOCATION.DAT", 0, 14},
        {R"(\Windows\cmd.exe)", 0, 0},
        {R"(\\server)", 0, 8},
        // The system's own names.
        {R"(\\.\pipe\newgame)", 0, 16},
        {R"(\\?\GLOBALROOT\Device\x)", 0, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root_length(c.name), c.root);
        EXPECT_EQ(is_absolute_path(c.name), c.root > 0);
        EXPECT_EQ(component_length(c.name + c.root), c.first);
    }
}

// Reparse data as FSCTL_GET_REPARSE_POINT gives it: the tag, the sizes, then the substitute
// and print names (and a symbolic link's flags before them).
std::vector<unsigned char> reparse_data(std::uint32_t tag, const std::wstring& target,
                                        std::uint32_t flags) {
    const bool symlink = tag == IO_REPARSE_TAG_SYMLINK;
    const std::size_t names = symlink ? 20 : 16;
    const std::size_t bytes = target.size() * 2;
    std::vector<unsigned char> data(names + 2 * bytes + 4);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        data[at] = static_cast<unsigned char>(value);
        data[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    put16(0, tag & 0xFFFF);
    put16(2, tag >> 16);
    put16(4, data.size() - 8);
    put16(8, 0); // substitute name
    put16(10, bytes);
    put16(12, bytes + 2); // print name, the same
    put16(14, bytes);
    if (symlink) {
        put16(16, flags);
    }
    std::memcpy(data.data() + names, target.data(), bytes);
    std::memcpy(data.data() + names + bytes + 2, target.data(), bytes);
    return data;
}

TEST(WindowsLinks, TargetsAreWalkedAsAbsoluteNames) {
    struct Case {
        const char* what;
        std::uint32_t tag;
        std::wstring target;
        std::uint32_t flags;
        std::wstring folder;
        const char* expected; // nullptr: the walk cannot follow it
    };
    const Case cases[] = {
        {"a symbolic link", IO_REPARSE_TAG_SYMLINK, LR"(\??\D:\Games\World)", 0, LR"(C:\g)",
         R"(D:\Games\World)"},
        {"a junction", IO_REPARSE_TAG_MOUNT_POINT, LR"(\??\C:\Shared\)", 0, LR"(C:\g)",
         R"(C:\Shared)"},
        {"a link to a share", IO_REPARSE_TAG_SYMLINK, LR"(\??\UNC\server\share\games)", 0,
         LR"(C:\g)", R"(\\server\share\games)"},
        {"a volume mounted in a folder", IO_REPARSE_TAG_MOUNT_POINT,
         LR"(\??\Volume{0b1c2d3e-0000-0000-0000-100000000000}\)", 0, LR"(C:\g)",
         R"(\\?\Volume{0b1c2d3e-0000-0000-0000-100000000000}\)"},
        {"relative, from the link's folder", IO_REPARSE_TAG_SYMLINK, LR"(..\maps\.\WORLD.DAT)",
         SYMLINK_FLAG_RELATIVE, LR"(\\?\C:\Games\World)", R"(C:\Games\maps\WORLD.DAT)"},
        {"relative, never above the root", IO_REPARSE_TAG_SYMLINK, LR"(..\..\..\x)",
         SYMLINK_FLAG_RELATIVE, LR"(C:\a)", R"(C:\x)"},
        {"relative, on a share", IO_REPARSE_TAG_SYMLINK, LR"(x)", SYMLINK_FLAG_RELATIVE,
         LR"(\\?\UNC\server\share\g)", R"(\\server\share\g\x)"},
        {"a name beyond any drive", IO_REPARSE_TAG_SYMLINK, LR"(\Device\HarddiskVolume2\x)", 0,
         LR"(C:\g)", nullptr},
        {"no link", IO_REPARSE_TAG_DEDUP, LR"(\??\C:\x)", 0, LR"(C:\g)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> data = reparse_data(c.tag, c.target, c.flags);
        char into[512];
        const FileError read = link_target_text(data, c.folder, into);
        if (c.expected == nullptr) {
            EXPECT_EQ(read, FileError::other);
        } else {
            ASSERT_EQ(read, FileError::none);
            EXPECT_EQ(std::string(into), c.expected);
        }
    }
    // Data cut short names nothing.
    const std::vector<unsigned char> whole =
        reparse_data(IO_REPARSE_TAG_SYMLINK, LR"(\??\C:\x)", 0);
    char into[512];
    EXPECT_EQ(link_target_text(std::span(whole).first(whole.size() / 2), L"C:\\", into),
              FileError::other);
}

} // namespace
} // namespace newgame
