// What the Windows file service makes of what a handle shows: the identity a volume gives a
// file, and what a reparse point on a name means for the run.
#pragma once

#include "platform/file_io.hpp"

#include <cstdint>
#include <span>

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

} // namespace newgame
