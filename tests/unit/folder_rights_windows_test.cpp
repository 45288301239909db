// What a security descriptor lets others do, and what the walk's rules make of it: judged from
// real descriptors written as SDDL, the stock ones of a Windows installation and the ones Wine
// makes of Unix permissions among them.
#include "platform/file_walk.hpp"
#include "platform/windows/folder_rights_windows.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>

namespace newgame {
namespace {

// The operator and a player of one machine.
const std::wstring OPERATOR = L"S-1-5-21-1004336348-1177238915-682003330-1001";
const std::wstring PLAYER = L"S-1-5-21-1004336348-1177238915-682003330-1002";
const std::wstring PLAYERS = L"S-1-5-21-1004336348-1177238915-682003330-1010";
const std::wstring TRUSTED_INSTALLER =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// ALL APPLICATION PACKAGES and ALL RESTRICTED APPLICATION PACKAGES.
const std::wstring PACKAGES = L"(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)(A;;0x1200a9;;;S-1-15-2-2)"
                              L"(A;OICIIO;GXGR;;;S-1-15-2-2)";

// The stock DACLs of a Windows 10 or 11 installation.
const std::wstring DRIVE_ROOT = L"O:" + TRUSTED_INSTALLER +
                                L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
                                L"(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)";
const std::wstring SYSTEM_FOLDER =
    L"O:" + TRUSTED_INSTALLER + L"D:PAI(A;OICIIO;GA;;;CO)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;SY)" +
    L"(A;OICIIO;GA;;;BA)(A;;0x1301bf;;;BA)(A;OICIIO;GXGR;;;BU)(A;;0x1200a9;;;BU)(A;CIIO;GA;;;" +
    TRUSTED_INSTALLER + L")(A;;FA;;;" + TRUSTED_INSTALLER + L")" + PACKAGES;
const std::wstring SYSTEM_PROGRAM = L"O:" + TRUSTED_INSTALLER + L"D:PAI(A;;FA;;;" +
                                    TRUSTED_INSTALLER +
                                    L")(A;;0x1200a9;;;BA)(A;;0x1200a9;;;SY)(A;;0x1200a9;;;BU)" +
                                    L"(A;;0x1200a9;;;AC)(A;;0x1200a9;;;S-1-15-2-2)";
const std::wstring PROGRAM_DATA = L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)"
                                  L"(A;OICI;0x1200a9;;;BU)(A;CI;0x116;;;BU)";
// Wine's pictures of Unix permissions: mode 0755 and 0777 of the operator's, 0755 of another
// uid's, a regular file of mode 0644.
const std::wstring WINE_USER = L"S-1-5-21-0-0-0-1000";
const std::wstring WINE_OWN =
    L"O:" + WINE_USER + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + WINE_USER + L")(A;OICI;0x1200a9;;;WD)";
const std::wstring WINE_OPEN =
    L"O:" + WINE_USER + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + WINE_USER + L")(A;OICI;0x1301ff;;;WD)";
const std::wstring WINE_FOREIGN = L"O:AND:(A;OICI;FA;;;SY)(A;OICI;FA;;;AN)(A;OICI;0x1200a9;;;WD)";
const std::wstring WINE_FILE =
    L"O:" + WINE_USER + L"D:(A;;FA;;;SY)(A;;FA;;;" + WINE_USER + L")(A;;0x1200a9;;;WD)";

struct Sid {
    PSID sid = nullptr;
    explicit Sid(const std::wstring& text) { ConvertStringSidToSidW(text.c_str(), &sid); }
    ~Sid() { LocalFree(sid); }
    Sid(const Sid&) = delete;
    Sid& operator=(const Sid&) = delete;
};

struct Judged {
    OthersRights rights;
    bool parsed = false;
};

Judged judge(const std::wstring& sddl, const std::wstring& run_user) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Judged judged;
    judged.parsed = ConvertStringSecurityDescriptorToSecurityDescriptorW(
                        sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr) != 0;
    if (judged.parsed) {
        const Sid user(run_user);
        judged.rights = others_rights(descriptor, user.sid);
    }
    LocalFree(descriptor);
    return judged;
}

EntryLook looked_as(EntryKind kind, const OthersRights& rights) {
    EntryLook look;
    look.kind = kind;
    apply_rights(rights, look);
    return look;
}

TEST(FolderRights, WhatOthersMayDoAndWhatTheRulesMakeOfIt) {
    struct Case {
        const char* what;
        std::wstring sddl;
        std::wstring run_user;
        bool trusted_owner;
        bool may_add;
        bool may_remove;
        bool may_write;
        bool on_the_way; // is_safe_folder
        bool holding;    // is_closed_folder
    };
    const std::wstring own =
        L"O:" + OPERATOR + L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + OPERATOR + L")";
    const Case cases[] = {
        // Authenticated Users may make a folder in C:\, nothing more.
        {"stock C:\\", DRIVE_ROOT, OPERATOR, true, true, false, true, true, false},
        {"stock C:\\Windows", SYSTEM_FOLDER, OPERATOR, true, false, false, false, true, true},
        {"stock C:\\ProgramData", PROGRAM_DATA, OPERATOR, true, true, false, true, true, false},
        {"the operator's own folder", own, OPERATOR, true, false, false, false, true, true},
        // Whose owner is another user, who holds every right as well.
        {"the operator's folder, for another user", own, PLAYER, false, true, true, true, false,
         false},
        {"a player's folder", L"O:" + PLAYER + L"D:P(A;OICI;FA;;;" + PLAYER + L")", OPERATOR, false,
         true, true, true, false, false},
        {"Wine, mode 0755", WINE_OWN, WINE_USER, true, false, false, false, true, true},
        {"Wine, mode 0777 (a sticky /tmp too)", WINE_OPEN, WINE_USER, true, true, true, true, false,
         false},
        {"Wine, another uid's", WINE_FOREIGN, WINE_USER, false, true, true, true, false, false},
        {"Wine, a file of mode 0644", WINE_FILE, WINE_USER, true, false, false, false, true, true},
        // Rights given to the players' group, generic ones mapped to a file's first.
        {"players may modify", own + L"(A;OICI;0x1301bf;;;" + PLAYERS + L")", OPERATOR, true, true,
         true, true, false, false},
        {"players may write (generic)", own + L"(A;;GW;;;" + PLAYERS + L")", OPERATOR, true, true,
         false, true, true, false},
        {"players may do anything (generic)", own + L"(A;;GA;;;" + PLAYERS + L")", OPERATOR, true,
         true, true, true, false, false},
        {"players may delete children", own + L"(A;;0x40;;;" + PLAYERS + L")", OPERATOR, true,
         false, true, false, false, false},
        {"players may change the DACL", own + L"(A;;WD;;;" + PLAYERS + L")", OPERATOR, true, false,
         true, true, false, false},
        {"players may take ownership", own + L"(A;;WO;;;" + PLAYERS + L")", OPERATOR, true, false,
         true, true, false, false},
        {"players may only read", own + L"(A;OICI;FR;;;" + PLAYERS + L")", OPERATOR, true, false,
         false, false, true, true},
        // Entries that only children inherit do not apply to the folder itself.
        {"players' rights for children only", own + L"(A;OICIIO;GA;;;" + PLAYERS + L")", OPERATOR,
         true, false, false, false, true, true},
        // A deny entry for Everyone before the grant takes the right away from everyone.
        {"Everyone denied first",
         L"O:" + OPERATOR + L"D:(D;;SDWDWO;;;WD)(A;;0x1301bf;;;" + PLAYERS + L")", OPERATOR, true,
         true, false, true, true, false},
        {"Everyone denied after the grant",
         L"O:" + OPERATOR + L"D:(A;;0x1301bf;;;" + PLAYERS + L")(D;;SDWDWO;;;WD)", OPERATOR, true,
         true, true, true, false, false},
        // One that names one user leaves the others of the group their right.
        {"one player denied",
         L"O:" + OPERATOR + L"D:(D;;0xd0040;;;" + PLAYER + L")(A;;0x1301bf;;;" + PLAYERS + L")",
         OPERATOR, true, true, true, true, false, false},
        {"no DACL at all", L"O:" + OPERATOR, OPERATOR, true, true, true, true, false, false},
        {"an empty DACL", L"O:" + OPERATOR + L"D:P", OPERATOR, true, false, false, false, true,
         true},
        {"an administrator's, for the operator", L"O:BAD:P(A;;FA;;;BA)", OPERATOR, true, false,
         false, false, true, true},
        {"the system's", L"O:SYD:P(A;;FA;;;SY)", OPERATOR, true, false, false, false, true, true},
        {"a grant to the creator owner itself", own + L"(A;;FA;;;CO)", OPERATOR, true, true, true,
         true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Judged judged = judge(c.sddl, c.run_user);
        ASSERT_TRUE(judged.parsed);
        EXPECT_EQ(judged.rights.trusted_owner, c.trusted_owner);
        EXPECT_EQ(judged.rights.may_add, c.may_add);
        EXPECT_EQ(judged.rights.may_remove, c.may_remove);
        EXPECT_EQ(judged.rights.may_write, c.may_write);
        const EntryLook folder = looked_as(EntryKind::folder, judged.rights);
        EXPECT_EQ(is_safe_folder(folder), c.on_the_way);
        EXPECT_EQ(is_closed_folder(folder), c.holding);
    }
}

// A deny entry for Everyone takes a later grant away only from those whose every token holds
// Everyone too. A null session's token holds ANONYMOUS LOGON and NETWORK, not Everyone; nothing
// tells that the NULL SID, a logon session, an app container or a service comes with it; and
// Pre-Windows 2000 Compatible Access may hold ANONYMOUS LOGON.
TEST(FolderRights, ADenyForEveryoneCoversOnlyTheGroupsEveryoneHolds) {
    struct Case {
        const char* what;
        std::wstring granted_to;
        bool covered;
    };
    const Case cases[] = {
        {"Everyone", L"WD", true},
        {"Authenticated Users", L"AU", true},
        {"Interactive", L"IU", true},
        {"BUILTIN\\Users", L"BU", true},
        {"BUILTIN\\Guests", L"BG", true},
        {"a local group of players", PLAYERS, true},
        {"a domain's account", L"S-1-5-21-3623811015-3361044348-30300820-1013", true},
        {"ANONYMOUS LOGON", L"AN", false},
        {"NETWORK", L"NU", false},
        {"the NULL SID", L"S-1-0-0", false},
        {"a logon session", L"S-1-5-5-0-123456", false},
        {"ALL APPLICATION PACKAGES", L"AC", false},
        {"an app container",
         L"S-1-15-2-1430448594-2639229838-973813799-439329657-1197984847-"
         L"4069596711-1025779283",
         false},
        {"a capability",
         L"S-1-15-3-1024-1065365936-1281604716-3511738428-1654721687-432734479-"
         L"3232135806-4053264122-3456934681",
         false},
        {"Pre-Windows 2000 Compatible Access", L"S-1-5-32-554", false},
        {"a service", L"S-1-5-80-3139157870-2983391045-3678747466-658725712-1809340420", false},
        {"SERVICE", L"SU", false},
        {"Creator Owner", L"CO", false},
    };
    for (const Case& c : cases) {
        for (const bool inherited_deny : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inherited_deny ? ", deny inherited" : ""));
            // Everyone may not delete, nor change the DACL or the owner; then the grant of
            // Modify.
            const Judged judged =
                judge(L"O:" + OPERATOR + L"D:(D;" + (inherited_deny ? L"ID" : L"") +
                          L";SDWDWO;;;WD)(A;;0x1301bf;;;" + c.granted_to + L")",
                      OPERATOR);
            ASSERT_TRUE(judged.parsed);
            EXPECT_TRUE(judged.rights.may_add);
            EXPECT_TRUE(judged.rights.may_write);
            EXPECT_EQ(judged.rights.may_remove, !c.covered);
            const EntryLook folder = looked_as(EntryKind::folder, judged.rights);
            EXPECT_EQ(is_safe_folder(folder), c.covered); // sticky, when the removal is denied
            EXPECT_FALSE(is_closed_folder(folder));
        }
    }
}

// An object entry names its SID after the GUIDs it holds: its grant counts whole, whoever it
// names and whatever was denied before it.
TEST(FolderRights, AnObjectEntryGrantsWhateverWasDeniedBefore) {
    const Judged judged =
        judge(L"O:" + OPERATOR +
                  L"D:(D;;SDWDWO;;;WD)(OA;;0x1301bf;bf967aba-0de6-11d0-a285-00aa003049e2;;WD)",
              OPERATOR);
    if (!judged.parsed) {
        GTEST_SKIP() << "this system's SDDL parser takes no object entry";
    }
    EXPECT_TRUE(judged.rights.may_add);
    EXPECT_TRUE(judged.rights.may_remove);
    EXPECT_TRUE(judged.rights.may_write);
}

// A file or a link is the trusted owner's only as long as nobody else may change it: a
// junction made in the players' folder inherits their right to rewrite it. The runs' lock
// file must be private besides: whoever may open it for its data may lock it.
TEST(FolderRights, FilesAndLinksThatOthersMayChange) {
    struct Case {
        const char* what;
        std::wstring sddl;
        bool file_writable;
        bool link_trusted;
        bool private_file;
    };
    const std::wstring own = L"O:" + OPERATOR + L"D:P(A;;FA;;;SY)(A;;FA;;;" + OPERATOR + L")";
    const Case cases[] = {
        {"stock cmd.exe", SYSTEM_PROGRAM, false, true, false},
        {"the operator's, read by everyone", own + L"(A;;FR;;;WD)", false, true, false},
        {"the operator's alone", own, false, true, true},
        {"the administrators' lock file as made", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false,
         true, true},
        {"Wine, a file of mode 0600",
         L"O:" + OPERATOR + L"D:(A;;FA;;;SY)(A;;FA;;;" + OPERATOR + L")", false, true, true},
        {"only executed by others", own + L"(A;;0x1200a0;;;BU)", false, true, true},
        {"inherited from the players' folder", own + L"(A;ID;0x1301bf;;;" + PLAYERS + L")", true,
         false, false},
        {"players may change its attributes", own + L"(A;;0x100;;;" + PLAYERS + L")", true, false,
         false},
        {"a player's", L"O:" + PLAYER + L"D:P(A;;FA;;;" + PLAYER + L")", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Judged judged = judge(c.sddl, OPERATOR);
        ASSERT_TRUE(judged.parsed);
        EXPECT_EQ(looked_as(EntryKind::regular, judged.rights).writable_by_others, c.file_writable);
        EXPECT_EQ(looked_as(EntryKind::link, judged.rights).trusted_owner, c.link_trusted);
        EXPECT_EQ(is_private_file(judged.rights), c.private_file);
    }
}

} // namespace
} // namespace newgame
