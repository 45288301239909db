// What a security descriptor lets users other than the trusted ones do with a file, a folder
// or a link. The trusted users are the user of the run, the Administrators group, the system
// itself and TrustedInstaller, which owns the system's own files.
#pragma once

#include "platform/file_entries.hpp"

#include <windows.h>

namespace newgame {

struct OthersRights {
    bool trusted_owner = false;
    bool may_add = false;    // put a file or a subfolder into a folder
    bool may_remove = false; // delete a child or the object, change its DACL or its owner
    bool may_write = false; // change a file's data, attributes or extended attributes, or delete it
    bool may_read = false;  // read a file's data
};

// Judged by the owner and the DACL alone, each entry by what it grants once the generic rights
// are mapped to a file's. An entry that is only inherited applies to the object's children,
// not to it. A deny entry takes a right away from others only when it names Everyone and
// comes before the entries that grant it, and only from the SIDs whose every holder holds
// Everyone too (Everyone, Authenticated Users, Interactive, the BUILTIN groups, the accounts
// of a machine or a domain): ANONYMOUS LOGON, NETWORK and any other keep what they are
// granted. One for a single user or group does not stop a member who holds the right through
// another group. No DACL at all grants everyone everything.
OthersRights others_rights(PSECURITY_DESCRIPTOR descriptor, PSID run_user);

// A file that only its trusted owner may open for its data or change: no other user can lock
// it, nor read or write it.
bool is_private_file(const OthersRights& rights);

// The user of the run (nullptr where the system would not tell), asked once.
PSID run_user();
// The rights of others on what the handle opened, from its own security; where that cannot be
// read, others may do anything.
OthersRights others_rights_of(HANDLE handle);

// The facts of the walk's rules for what was looked at (look.kind): a folder is writable by
// others when they may add or remove an entry, and then sticky when they may only add, as in
// a sticky folder; a file is writable by others when they may change or remove it; and a link
// that others may rewrite is no link of a trusted owner.
void apply_rights(const OthersRights& rights, EntryLook& look);

} // namespace newgame
