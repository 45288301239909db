#include "platform/file_entries.hpp"
#include "platform/file_io.hpp"
#include "platform/windows/file_look_windows.hpp"
#include "platform/windows/last_error_windows.hpp"
#include "platform/windows_path_rule.hpp"

#include "platform/windows/wide_text_windows.hpp"

#include <windows.h>

#include <aclapi.h>

#include <cstring>

namespace newgame {

namespace {

// Other programs (the game above all) may open the files at the same time: no sharing
// restriction and no lock is ever asked for.
constexpr DWORD SHARE_EVERYTHING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(NativeFile file) {
    return reinterpret_cast<HANDLE>(file.handle);
}

// Flags that open a directory, or a link itself rather than what it leads to.
constexpr DWORD AS_IT_STANDS = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

FileError error_now() {
    return file_error_from_native(static_cast<long>(last_error()));
}

HANDLE open_handle(const wchar_t* name, DWORD access, DWORD disposition, DWORD flags) {
    return CreateFileW(name, access, SHARE_EVERYTHING, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The name being looked at or opened, in the form Windows takes. One name at a time: the run
// has one thread, and no name is kept past the call that converted it.
WidePath wide_name;

// A name longer than the Unicode interfaces take is refused as Windows refuses it
// (ERROR_FILENAME_EXCED_RANGE), unconverted.
bool convert_name(const char* name) {
    return wide_from_utf8(name, wide_name.units);
}

NativeFile native(HANDLE handle) {
    return NativeFile{reinterpret_cast<std::intptr_t>(handle)};
}

// The user of the run, as the owner of a link would name it.
bool is_run_user(PSID sid) {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
        return false;
    }
    // A token user is a SID of at most 68 bytes after the record itself.
    alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) != 0;
    CloseHandle(token);
    return known && EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sid) != 0;
}

// A link is followed only when the user of the run made it, or an administrator (the
// Administrators group or the system itself, which own what administrators make): a link
// that a player planted in a shared game directory is never followed.
bool trusted_link(const wchar_t* name) {
    const HANDLE link = open_handle(name, READ_CONTROL, OPEN_EXISTING, AS_IT_STANDS);
    if (link == INVALID_HANDLE_VALUE) {
        return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool known = GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                       nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
    CloseHandle(link);
    const bool trusted =
        known && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) != 0 ||
                  IsWellKnownSid(owner, WinLocalSystemSid) != 0 || is_run_user(owner));
    LocalFree(descriptor);
    return trusted;
}

// The reparse point on what the handle opened, read from that handle itself; none is a plain
// file or folder.
bool reparse_point_of(HANDLE handle, ReparseKind& kind) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) == 0 ||
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return false;
    }
    kind = reparse_kind(tag.ReparseTag);
    return true;
}

bool is_reparse(HANDLE handle, ReparseKind wanted) {
    ReparseKind kind = ReparseKind::as_it_is;
    return reparse_point_of(handle, kind) && kind == wanted;
}

// The volume does not know the information class (before Windows 8, or a file system or
// redirector without file IDs).
bool unsupported_class(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_NOT_SUPPORTED;
}

// The identity of what the handle opened: its 128-bit file ID where the volume gives one,
// else its 64-bit file index; and the serial number of its volume, known even where the
// identity is not.
HandleIdentity identity_of_handle(HANDLE handle) {
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        return HandleIdentity{FileError::none,
                              identity_from_file_id(id.VolumeSerialNumber, id.FileId.Identifier),
                              id.VolumeSerialNumber};
    }
    if (!unsupported_class(last_error())) {
        return HandleIdentity{error_now(), {}, 0};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) {
        return HandleIdentity{error_now(), {}, 0};
    }
    const std::uint64_t index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return HandleIdentity{FileError::none,
                          identity_from_file_index(information.dwVolumeSerialNumber, index),
                          information.dwVolumeSerialNumber};
}

// What a look handle shows: a regular file and its identity, or what else stands there. A
// device (CON, NUL, COM1, a pipe) is no disk file.
FileError look_through_handle(HANDLE handle, EntryLook& look) {
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        look.kind = EntryKind::other;
        return FileError::none;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) {
        return error_now();
    }
    look.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder
                                                                               : EntryKind::regular;
    look.link_count = information.nNumberOfLinks;
    const HandleIdentity identified = identity_of_handle(handle);
    look.identity = identified.identity;
    return identified.error;
}

// Where a name leads, looked at without opening anything for reading or writing. The system
// follows a checked link itself (opened_through_link): the owner rule is applied to the name's
// own link; what the link leads to is looked at as the opening will meet it. Owners of files and
// folders are not looked at yet: every folder counts as safe, as the current directory does.
EntryLook look_at_name(const wchar_t* name) {
    EntryLook look;
    look.trusted_owner = true;
    HANDLE handle = open_handle(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AS_IT_STANDS);
    if (handle == INVALID_HANDLE_VALUE) {
        if (last_error() != ERROR_FILE_NOT_FOUND) {
            look.error = error_now();
        }
        return look;
    }
    if (GetFileType(handle) == FILE_TYPE_DISK && is_reparse(handle, ReparseKind::not_a_file)) {
        CloseHandle(handle);
        look.kind = EntryKind::other;
        return look;
    }
    if (GetFileType(handle) == FILE_TYPE_DISK && is_reparse(handle, ReparseKind::link)) {
        CloseHandle(handle);
        if (!trusted_link(name)) {
            look.error = FileError::not_trusted;
            return look;
        }
        look.opened_through_link = true;
        handle = open_handle(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        if (handle == INVALID_HANDLE_VALUE) {
            if (last_error() != ERROR_FILE_NOT_FOUND) {
                look.error = error_now();
            }
            return look; // a link whose target is missing: the target may be created
        }
    }
    look.error = look_through_handle(handle, look);
    CloseHandle(handle);
    return look;
}

// The result of an opening: the handle with the identity of the file it opened.
FileResult opened_file(HANDLE handle) {
    const FileResult identified = identify_open_file(native(handle));
    if (identified.error != FileError::none) {
        CloseHandle(handle);
        return FileResult{identified.error, {}, 0, {}};
    }
    return identified;
}

DWORD access_rights(FileAccess access) {
    if (access == FileAccess::write_only) {
        return GENERIC_WRITE;
    }
    return access == FileAccess::read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
}

// The opening follows no link unless the name's link was checked.
DWORD following(const EntryLook& looked) {
    return looked.opened_through_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
}

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

// One call moves at most this much; the callers never come near it.
DWORD chunk_size(std::size_t remaining) {
    constexpr std::size_t LIMIT = 1U << 30;
    return static_cast<DWORD>(remaining < LIMIT ? remaining : LIMIT);
}

} // namespace

// Sorted as the Linux build sorts the errno of the same condition (the unit table of the
// native errors shows both side by side).
FileError file_error_from_native(long native_code) {
    // ERROR_DISK_QUOTA_EXCEEDED, which the mingw-w64 headers do not name.
    constexpr DWORD DISK_QUOTA_EXCEEDED = 1295;
    switch (static_cast<DWORD>(native_code)) {
    case ERROR_SUCCESS:
        return FileError::none;
    case ERROR_FILE_NOT_FOUND:
        return FileError::file_missing;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: // the server is there, the share is not
    case ERROR_DIRECTORY:
        return FileError::path_missing;
    case ERROR_ACCESS_DENIED:
        return FileError::access_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
        return FileError::sharing_violation;
    case ERROR_WRITE_PROTECT:
        return FileError::write_protected;
    case ERROR_TOO_MANY_OPEN_FILES:
        return FileError::no_handles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case DISK_QUOTA_EXCEEDED: // the user's share of the volume is full, as EDQUOT
    case ERROR_CANNOT_MAKE:   // no room for another directory entry
        return FileError::no_space;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_NOT_ENOUGH_QUOTA:
        return FileError::out_of_memory;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE: // as ENOMEDIUM
        return FileError::not_ready;
    case ERROR_WRITE_FAULT:
        return FileError::write_fault;
    case ERROR_BAD_UNIT:
        return FileError::no_such_unit;
    case ERROR_NOT_DOS_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
        return FileError::unknown_media;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    // A device pulled out or cut off while in use, or the connection to the server lost: the
    // EIO of Linux.
    case ERROR_FILE_INVALID: // the volume of an open file went away
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST: // "no longer available": a share or device that went away
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
        return FileError::io_error;
    default:
        return FileError::other;
    }
}

FileError empty_file(NativeFile file) {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(handle_of(file), start, nullptr, FILE_BEGIN) == 0 ||
        SetEndOfFile(handle_of(file)) == 0) {
        return error_now();
    }
    return FileError::none;
}

FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from) {
    OVERLAPPED position = at_offset(offset);
    DWORD put = 0;
    if (WriteFile(handle_of(file), from.data(), chunk_size(from.size()), &put, &position) == 0) {
        return FileResult{error_now(), file, put};
    }
    return FileResult{FileError::none, file, put};
}

FileError close_file(NativeFile file) {
    if (CloseHandle(handle_of(file)) == 0) {
        return error_now();
    }
    return FileError::none;
}

FileResult identify_open_file(NativeFile file) {
    const HandleIdentity identified = identity_of_handle(handle_of(file));
    return FileResult{identified.error, file, 0, identified.identity};
}

HandleIdentity identify_current_folder() {
    const HANDLE folder =
        open_handle(L".", FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (folder == INVALID_HANDLE_VALUE) {
        return HandleIdentity{error_now(), {}, 0};
    }
    const HandleIdentity identified = identity_of_handle(folder);
    CloseHandle(folder);
    return identified;
}

FileIdentity identity_from_file_id(std::uint64_t volume, std::span<const unsigned char, 16> id) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < 8; ++i) { // little-endian, as FILE_ID_128 stores it
        low |= static_cast<std::uint64_t>(id[i]) << (8 * i);
        high |= static_cast<std::uint64_t>(id[8 + i]) << (8 * i);
    }
    constexpr std::uint64_t ALL_ONES = ~std::uint64_t{0};
    const bool meaningless = (low == 0 && high == 0) || (low == ALL_ONES && high == ALL_ONES);
    return meaningless ? FileIdentity{} : FileIdentity{true, volume, low, high};
}

FileIdentity identity_from_file_index(std::uint32_t volume, std::uint64_t index) {
    const bool meaningless = index == 0 || index == ~std::uint64_t{0};
    return meaningless ? FileIdentity{} : FileIdentity{true, volume, index, 0};
}

ReparseKind reparse_kind(std::uint32_t tag) {
    // WSL's tags, which the mingw-w64 headers do not name.
    constexpr std::uint32_t LX_SYMLINK = 0xA000001D;
    constexpr std::uint32_t LX_FIFO = 0x80000024;
    constexpr std::uint32_t LX_CHR = 0x80000025;
    constexpr std::uint32_t LX_BLK = 0x80000026;
    switch (tag) {
    case IO_REPARSE_TAG_SYMLINK:
    case IO_REPARSE_TAG_MOUNT_POINT:
        return ReparseKind::link;
    case IO_REPARSE_TAG_DEDUP:
        return ReparseKind::served;
    case IO_REPARSE_TAG_AF_UNIX:
    case LX_SYMLINK: // a link only WSL follows: Windows would open its text as a file
    case LX_FIFO:
    case LX_CHR:
    case LX_BLK:
        return ReparseKind::not_a_file;
    default:
        // The cloud files' tags: IO_REPARSE_TAG_CLOUD with any of 16 values in its mask bits.
        return (tag & ~static_cast<std::uint32_t>(IO_REPARSE_TAG_CLOUD_MASK)) ==
                       static_cast<std::uint32_t>(IO_REPARSE_TAG_CLOUD)
                   ? ReparseKind::served
                   : ReparseKind::as_it_is;
    }
}

// The system resolves a whole name itself, and the walk looks at it as one component: the
// folder is always the current directory, and links are followed by the system once checked.
EntryLook look_at_entry(NativeFolder /*folder*/, const char* name) {
    if (!convert_name(name)) {
        EntryLook look;
        look.error = file_error_from_native(ERROR_FILENAME_EXCED_RANGE);
        return look;
    }
    return look_at_name(wide_name.units);
}

FileResult open_entry(NativeFolder /*folder*/, const char* name, FileAccess access,
                      const EntryLook& looked) {
    if (!convert_name(name)) {
        return FileResult{file_error_from_native(ERROR_FILENAME_EXCED_RANGE), {}, 0, {}};
    }
    const HANDLE opened =
        open_handle(wide_name.units, access_rights(access), OPEN_EXISTING, following(looked));
    if (opened == INVALID_HANDLE_VALUE) {
        return FileResult{last_error() == ERROR_FILE_NOT_FOUND ? FileError::changed_meanwhile
                                                               : error_now(),
                          {},
                          0,
                          {}};
    }
    if (following(looked) != 0 && is_reparse(opened, ReparseKind::served)) {
        // A placeholder opened as it stands gives its stub, not its data. It is opened again
        // through the handle, not the name, so that nothing put under the name meanwhile is
        // followed, and this time the system serves the data. The walk compares identities.
        const HANDLE served = ReOpenFile(opened, access_rights(access), SHARE_EVERYTHING, 0);
        const FileError error = served == INVALID_HANDLE_VALUE ? error_now() : FileError::none;
        CloseHandle(opened);
        if (error != FileError::none) {
            return FileResult{error, {}, 0, {}};
        }
        return opened_file(served);
    }
    return opened_file(opened);
}

// Windows refuses to create over a hidden or system file; creation is only ever asked for
// where nothing stands, and an existing file is opened as it stands and emptied afterwards.
FileResult create_entry(NativeFolder /*folder*/, const char* name, const EntryLook& looked) {
    if (!convert_name(name)) {
        return FileResult{file_error_from_native(ERROR_FILENAME_EXCED_RANGE), {}, 0, {}};
    }
    const HANDLE made = open_handle(wide_name.units, GENERIC_WRITE, CREATE_NEW, following(looked));
    if (made == INVALID_HANDLE_VALUE) {
        return FileResult{
            last_error() == ERROR_FILE_EXISTS ? FileError::already_exists : error_now(), {}, 0, {}};
    }
    return opened_file(made);
}

bool is_absolute_path(const char* path) {
    return is_fully_qualified_path(std::string_view(path));
}

FileResult read_file_once(NativeFile file, std::uint64_t offset, std::span<std::byte> into) {
    OVERLAPPED position = at_offset(offset);
    DWORD got = 0;
    if (ReadFile(handle_of(file), into.data(), chunk_size(into.size()), &got, &position) == 0) {
        const DWORD error = last_error();
        if (error == ERROR_HANDLE_EOF) {
            return FileResult{FileError::none, file, 0, {}}; // the file ends before the offset
        }
        return FileResult{file_error_from_native(static_cast<long>(error)), file, 0, {}};
    }
    return FileResult{FileError::none, file, got, {}};
}

} // namespace newgame
