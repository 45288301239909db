#include "platform/file_io.hpp"

#include "platform/wide_text_windows.hpp"

#include <windows.h>

#include <aclapi.h>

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
// New attempts when the directory changes under an opening; only a name that keeps being
// replaced while it is opened reaches it.
constexpr int OPENING_ATTEMPTS = 40;

DWORD last_error() {
    return GetLastError();
}

FileError error_now() {
    return file_error_from_native(static_cast<long>(last_error()));
}

HANDLE open_handle(const std::wstring& name, DWORD access, DWORD disposition, DWORD flags) {
    return CreateFileW(name.c_str(), access, SHARE_EVERYTHING, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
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
bool trusted_link(const std::wstring& name) {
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

// Symbolic links and junctions lead elsewhere; other reparse points (files kept by a cloud
// or storage service) are files in their own right, opened as the system serves them.
bool is_link(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) != 0 &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
            tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

// What a look handle shows: a regular file and its identity, or why it is none. A device
// (CON, NUL, COM1, a pipe) is no disk file; a directory is refused as such.
FileError regular_file_identity(HANDLE handle, FileIdentity& identity) {
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return FileError::not_regular_file;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) {
        return error_now();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileError::is_directory;
    }
    identity = FileIdentity{true, information.dwVolumeSerialNumber,
                            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                information.nFileIndexLow};
    return FileError::none;
}

// Where a name leads, looked at without opening anything for reading or writing: the
// identity of the regular file it names (through the name's link, when that link is
// trusted; `through_link` tells), or why it names none. A name that leads nowhere gives
// file_missing.
FileError look_at_name(const std::wstring& name, FileIdentity& identity, bool& through_link) {
    through_link = false;
    HANDLE handle = open_handle(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AS_IT_STANDS);
    if (handle == INVALID_HANDLE_VALUE) {
        return error_now();
    }
    if (GetFileType(handle) == FILE_TYPE_DISK && is_link(handle)) {
        CloseHandle(handle);
        if (!trusted_link(name)) {
            return FileError::foreign_link;
        }
        through_link = true;
        handle = open_handle(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        if (handle == INVALID_HANDLE_VALUE) {
            return error_now();
        }
    }
    const FileError kind = regular_file_identity(handle, identity);
    CloseHandle(handle);
    return kind;
}

// Opens the regular file the name leads to, creating it when missing and `create` is set.
// What is opened is always the file that was looked at: the opening follows no link unless
// the name's link was checked, and the file opened is compared with the one looked at; when
// the directory changed in between, the name is looked at afresh.
FileResult open_regular_file(const char* name, DWORD access, bool create) {
    const std::wstring wide = wide_from_utf8(name);
    for (int attempt = 0; attempt < OPENING_ATTEMPTS; ++attempt) {
        FileIdentity checked;
        bool through_link = false;
        const FileError looked = look_at_name(wide, checked, through_link);
        const DWORD follow = through_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
        if (looked == FileError::file_missing && create) {
            // Only a new file is made here: one that appeared meanwhile is looked at afresh.
            const HANDLE made = open_handle(wide, access, CREATE_NEW, follow);
            if (made != INVALID_HANDLE_VALUE) {
                FileIdentity made_identity;
                const FileError identified = identify_open_file(native(made), made_identity);
                if (identified == FileError::none) {
                    return FileResult{FileError::none, native(made), 0, made_identity};
                }
                CloseHandle(made);
                return FileResult{identified, {}, 0, {}};
            }
            if (last_error() == ERROR_FILE_EXISTS) {
                continue;
            }
            return FileResult{error_now(), {}, 0};
        }
        if (looked != FileError::none) {
            return FileResult{looked, {}, 0};
        }
        const HANDLE opened = open_handle(wide, access, OPEN_EXISTING, follow);
        if (opened == INVALID_HANDLE_VALUE) {
            if (last_error() == ERROR_FILE_NOT_FOUND) {
                continue; // removed since it was looked at
            }
            return FileResult{error_now(), {}, 0};
        }
        FileIdentity opened_identity;
        const FileError identified = identify_open_file(native(opened), opened_identity);
        if (identified == FileError::none && opened_identity == checked) {
            return FileResult{FileError::none, native(opened), 0, opened_identity};
        }
        CloseHandle(opened);
        if (identified != FileError::none) {
            return FileResult{identified, {}, 0};
        }
        // another file took the name meanwhile
    }
    return FileResult{FileError::other, {}, 0};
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

FileError file_error_from_native(long native_code) {
    switch (static_cast<DWORD>(native_code)) {
    case ERROR_SUCCESS:
        return FileError::none;
    case ERROR_FILE_NOT_FOUND:
        return FileError::file_missing;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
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
    case ERROR_CANNOT_MAKE: // no room for another directory entry
        return FileError::no_space;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return FileError::out_of_memory;
    case ERROR_NOT_READY:
        return FileError::not_ready;
    case ERROR_WRITE_FAULT:
        return FileError::write_fault;
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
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
        return FileError::io_error;
    default:
        return FileError::other;
    }
}

FileResult open_existing_file(const char* name, FileAccess access) {
    DWORD wanted = GENERIC_READ | GENERIC_WRITE;
    if (access == FileAccess::write_only) {
        wanted = GENERIC_WRITE;
    } else if (access == FileAccess::read_only) {
        wanted = GENERIC_READ;
    }
    return open_regular_file(name, wanted, false);
}

FileResult create_file_keeping_contents(const char* name) {
    return open_regular_file(name, GENERIC_WRITE, true);
}

// Opened as it stands and emptied afterwards (empty_file), rather than created anew: Windows
// refuses to create over a hidden or system file, and an existing file is to be emptied
// whatever its marks. A read-only file is still refused at the opening.
FileResult open_or_create_for_writing(const char* name) {
    return open_regular_file(name, GENERIC_WRITE, true);
}

FileError empty_file(NativeFile file) {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(handle_of(file), start, nullptr, FILE_BEGIN) == 0 ||
        SetEndOfFile(handle_of(file)) == 0) {
        return file_error_from_native(static_cast<long>(GetLastError()));
    }
    return FileError::none;
}

FileResult read_file_at(NativeFile file, std::uint64_t offset, std::span<std::byte> into) {
    std::size_t total = 0;
    while (total < into.size()) {
        OVERLAPPED position = at_offset(offset + total);
        DWORD got = 0;
        if (ReadFile(handle_of(file), into.data() + total, chunk_size(into.size() - total), &got,
                     &position) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) {
                break; // the file ends before the offset
            }
            return FileResult{file_error_from_native(static_cast<long>(error)), file, total};
        }
        if (got == 0) {
            break; // the file ends here
        }
        total += got;
    }
    return FileResult{FileError::none, file, total};
}

FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from) {
    OVERLAPPED position = at_offset(offset);
    DWORD put = 0;
    if (WriteFile(handle_of(file), from.data(), chunk_size(from.size()), &put, &position) == 0) {
        return FileResult{file_error_from_native(static_cast<long>(GetLastError())), file, put};
    }
    return FileResult{FileError::none, file, put};
}

FileError close_file(NativeFile file) {
    if (CloseHandle(handle_of(file)) == 0) {
        return file_error_from_native(static_cast<long>(GetLastError()));
    }
    return FileError::none;
}

FileError identify_open_file(NativeFile file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle_of(file), &information) == 0) {
        return file_error_from_native(static_cast<long>(GetLastError()));
    }
    identity = FileIdentity{true, information.dwVolumeSerialNumber,
                            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                information.nFileIndexLow};
    return FileError::none;
}

FileIdentity identify_file(const char* name) {
    FileIdentity identity;
    bool through_link = false;
    if (look_at_name(wide_from_utf8(name), identity, through_link) != FileError::none) {
        return {};
    }
    return identity;
}

} // namespace newgame
