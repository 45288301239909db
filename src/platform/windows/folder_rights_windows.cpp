#include "platform/windows/folder_rights_windows.hpp"

#include <algorithm>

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

// Whether every token that holds the SID holds Everyone too, so that a deny entry for Everyone
// before a grant to it takes the grant away: Everyone itself, Authenticated Users, Interactive,
// the BUILTIN groups and the accounts and groups of a machine or a domain. Any other is granted
// what its entry grants: a null session's token holds ANONYMOUS LOGON and NETWORK without
// Everyone, and nothing tells that the NULL SID, a logon session, an app container or a
// service's SID comes with it. Pre-Windows 2000 Compatible Access is left out of the BUILTIN
// groups: it may hold ANONYMOUS LOGON.
bool holders_hold_everyone(PSID sid) {
    if (IsValidSid(sid) == 0) {
        return false;
    }
    if (IsWellKnownSid(sid, WinWorldSid) != 0) {
        return true;
    }
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!std::equal(nt.Value, nt.Value + sizeof nt.Value, GetSidIdentifierAuthority(sid)->Value)) {
        return false;
    }
    const BYTE parts = *GetSidSubAuthorityCount(sid);
    if (parts == 0) {
        return false;
    }
    switch (*GetSidSubAuthority(sid, 0)) {
    case SECURITY_AUTHENTICATED_USER_RID:
    case SECURITY_INTERACTIVE_RID:
        return parts == 1;
    case SECURITY_BUILTIN_DOMAIN_RID:
        return parts == 2 && *GetSidSubAuthority(sid, 1) != DOMAIN_ALIAS_RID_PREW2KCOMPACCESS;
    case SECURITY_NT_NON_UNIQUE:
        return parts >= 2;
    default:
        return false;
    }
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
                    granted |= holders_hold_everyone(sid) ? mask & ~denied_to_everyone : mask;
                }
                break;
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
                granted |= mask; // whoever it names, whatever was denied before: it grants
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
