// What the Windows file service makes of what a handle shows: the identity a volume gives a
// file, and what a reparse point on a name means for the run.
#pragma once

#include "platform/file_entries.hpp"
#include "platform/file_io.hpp"

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace newgame {

// The identity from a 128-bit file ID (GetFileInformationByHandleEx with FileIdInfo, unique
// on every volume that gives one, ReFS included) and from a 64-bit file index (the older
// GetFileInformationByHandle, where the volume knows no file IDs). Some SMB and NAS servers
// and the WebDAV redirector give 0, or all ones, for every file: such an identity names no
// file in particular and is unknown, so that it is never compared.
FileIdentity identity_from_file_id(std::uint64_t volume, std::span<const unsigned char, 16> id);
FileIdentity identity_from_file_index(std::uint32_t volume, std::uint64_t index);

// What a handle, or the current directory, is: its identity (unknown where the volume gives
// none) and the serial number of its volume, which such a volume still tells apart.
struct HandleIdentity {
    FileError error = FileError::none;
    FileIdentity identity{};
    std::uint64_t volume = 0;
};
HandleIdentity identify_current_folder();
// The identity of what the handle opened: its 128-bit file ID where the volume gives one,
// else its 64-bit file index; and the serial number of its volume.
HandleIdentity identity_of_handle(HANDLE handle);
// The open file with its identity. An open file always has one: a failure to get it is an
// error of the file.
FileResult identify_open_file(NativeFile file);

enum class ReparseKind : std::uint8_t {
    link,       // a symbolic link or a junction: followed only when checked
    served,     // a cloud placeholder or a deduplicated file: its data is the system's to serve
    not_a_file, // an AF_UNIX socket or a WSL special file: no regular file, as on Linux
    as_it_is,   // any other: a file in its own right, opened as it stands
};
ReparseKind reparse_kind(std::uint32_t tag);
// The reparse point on what the handle opened, read from that handle itself; false for a plain
// file or folder.
bool reparse_point_of(HANDLE handle, ReparseKind& kind);

// How a name in a folder is opened: always as it stands, never through a link.
enum class FolderOpening : std::uint8_t {
    look,          // whatever stands there, for its attributes and its security
    folder,        // a folder to walk on from
    existing_file, // a file that is there, for its data
    new_file,      // a file made anew, only where nothing stands
};
// The current directory's names are Windows' own (a device name, a name that the system
// resolves whole); any other folder's are opened relative to its handle, so that no folder on
// the way is looked up again. INVALID_HANDLE_VALUE with the Windows error when refused.
// A file made anew gets the security given, else what the folder hands on.
HANDLE open_in_folder(NativeFolder folder, const char* name, DWORD access, FolderOpening how,
                      DWORD& error, PSECURITY_DESCRIPTOR security = nullptr);

// The absolute name that a link's reparse data (FSCTL_GET_REPARSE_POINT) leads to, as the walk
// goes on with it: a relative target joined to the folder that holds the link (its full
// name, with or without the \\?\ prefix) and its "." and ".." taken out, as Windows takes
// them. FileError::other for data that names no place the walk can reach.
FileError link_target_text(std::span<const unsigned char> data, std::wstring_view folder,
                           std::span<char> into);

} // namespace newgame
