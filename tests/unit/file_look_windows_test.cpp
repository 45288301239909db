// What a Windows look makes of file IDs and reparse tags: an ID that names no file in
// particular is an unknown identity, and only links, placeholders and WSL's special files
// are told apart from files in their own right.
#include "platform/windows/file_look_windows.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>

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

} // namespace
} // namespace newgame
