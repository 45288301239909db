/*
 * Boils a security descriptor down to a few yes-or-no rights held by users outside the trusted
 * set, then turns these into the facts an EntryLook carries. others_rights judges the owner first,
 * then gathers into one mask what the DACL's entries grant to others, and tests that mask against
 * the groups of rights below. Whatever cannot be read counts as granted. apply_rights needs
 * look.kind set beforehand, since the same rights mean different things for a folder, a link and a
 * file.
 */
#include "platform/windows/folder_rights_windows.hpp"

namespace newgame {

namespace {

// NT SERVICE\TrustedInstaller, which has no well-known SID of its own in the headers.
struct TrustedInstallerSid {
    // EqualSid reads this struct as a SID, so the fields must keep a SID's order and count must
    // match the length of parts.
    BYTE revision = SID_REVISION;
    BYTE count = 6;
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    DWORD parts[6] = {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464};
};
const TrustedInstallerSid TRUSTED_INSTALLER{};

// FILE_ADD_FILE shares its bit with FILE_WRITE_DATA, and FILE_ADD_SUBDIRECTORY with
// FILE_APPEND_DATA, so may_add and may_write often come together; the entry's kind decides which
// one counts.
constexpr DWORD ADDING = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
constexpr DWORD REMOVING = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr DWORD WRITING = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                          FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER;

bool is_trusted(PSID sid, PSID run_user) {
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) != 0 ||
           IsWellKnownSid(sid, WinLocalSystemSid) != 0 ||
           EqualSid(sid, const_cast<TrustedInstallerSid*>(&TRUSTED_INSTALLER)) != 0 ||
           (run_user != nullptr && EqualSid(sid, run_user) != 0);
}

// Without this, an entry holding GENERIC_WRITE would match none of the masks above, which name
// only specific and standard rights.
DWORD as_file_rights(DWORD mask) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    MapGenericMask(&mask, &mapping);
    return mask;
}

} // namespace

OthersRights others_rights(PSECURITY_DESCRIPTOR descriptor, PSID run_user) {
    OthersRights rights;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    rights.trusted_owner = GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) != 0 &&
                           owner != nullptr && is_trusted(owner, run_user);
    BOOL present = FALSE;
    PACL list = nullptr;
    if (GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) == 0) {
        rights.may_add = rights.may_remove = rights.may_write = rights.may_read = true;
        return rights;
    }
    DWORD granted = 0;
    // An empty list is not a missing one: with no entries the loop leaves granted at 0.
    if (present == 0 || list == nullptr) {
        granted = FILE_ALL_ACCESS;
    } else {
        DWORD denied_to_everyone = 0;
        for (DWORD index = 0; index < list->AceCount; ++index) {
            void* entry = nullptr;
            if (GetAce(list, index, &entry) == 0) {
                granted = FILE_ALL_ACCESS;
                break;
            }
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) {
                continue;
            }
            // Every kind of entry keeps its mask right after the header.
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            const DWORD mask = as_file_rights(allowed->Mask);
            auto* sid = reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart));
            switch (header->AceType) {
            case ACCESS_DENIED_ACE_TYPE:
                if (IsWellKnownSid(sid, WinWorldSid) != 0) {
                    denied_to_everyone |= mask;
                }
                break;
            case ACCESS_ALLOWED_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
                if (!is_trusted(sid, run_user)) {
                    // Order matters: after a deny of 0x2 to Everyone, an allow of 0x6 adds only
                    // 0x4; had the allow come first, all of 0x6 would stay.
                    granted |= mask & ~denied_to_everyone;
                }
                break;
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
                // In an object entry, flags and optional GUIDs precede the SID, so sid does not
                // point at one here and is not tested.
                granted |= mask & ~denied_to_everyone; // whoever it names, it grants
                break;
            default:
                break;
            }
        }
    }
    rights.may_add = (granted & ADDING) != 0;
    rights.may_remove = (granted & REMOVING) != 0;
    rights.may_write = (granted & WRITING) != 0;
    rights.may_read = (granted & FILE_READ_DATA) != 0;
    return rights;
}

bool is_private_file(const OthersRights& rights) {
    // may_remove needs no test: WRITING already holds DELETE, WRITE_DAC and WRITE_OWNER.
    return rights.trusted_owner && !rights.may_read && !rights.may_write;
}

void apply_rights(const OthersRights& rights, EntryLook& look) {
    look.trusted_owner = rights.trusted_owner;
    switch (look.kind) {
    case EntryKind::folder:
        look.writable_by_others = !rights.trusted_owner || rights.may_add || rights.may_remove;
        look.sticky = rights.trusted_owner && rights.may_add && !rights.may_remove;
        break;
    case EntryKind::link:
        look.trusted_owner = rights.trusted_owner && !rights.may_write;
        look.writable_by_others = !look.trusted_owner;
        break;
    default:
        look.writable_by_others = !rights.trusted_owner || rights.may_write;
        break;
    }
}

} // namespace newgame
