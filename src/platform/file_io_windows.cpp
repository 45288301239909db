#include "platform/file_io.hpp"

#include "platform/wide_text_windows.hpp"

#include <windows.h>

namespace newgame {

namespace {

// Other programs (the game above all) may open the files at the same time: no sharing
// restriction and no lock is ever asked for.
constexpr DWORD SHARE_EVERYTHING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(NativeFile file) {
    return reinterpret_cast<HANDLE>(file.handle);
}

FileResult opened_or_error(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) {
        return FileResult{file_error_from_native(static_cast<long>(GetLastError())), {}, 0};
    }
    return FileResult{FileError::none, NativeFile{reinterpret_cast<std::intptr_t>(handle)}, 0};
}

FileResult open_file(const char* name, DWORD access, DWORD disposition) {
    return opened_or_error(CreateFileW(wide_from_utf8(name).c_str(), access, SHARE_EVERYTHING,
                                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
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
    return open_file(name, wanted, OPEN_EXISTING);
}

FileResult create_file_keeping_contents(const char* name) {
    return open_file(name, GENERIC_WRITE, OPEN_ALWAYS);
}

// Opened as it stands and emptied afterwards (empty_file), rather than created anew: Windows
// refuses to create over a hidden or system file, and an existing file is to be emptied
// whatever its marks. A read-only file is still refused at the opening.
FileResult open_or_create_for_writing(const char* name) {
    return open_file(name, GENERIC_WRITE, OPEN_ALWAYS);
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
    // No access asked for: the file is only looked at.
    const HANDLE handle = CreateFileW(wide_from_utf8(name).c_str(), 0, SHARE_EVERYTHING, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    FileIdentity identity;
    // A failed look leaves the identity unknown: the opening checks the file again.
    (void)identify_open_file(NativeFile{reinterpret_cast<std::intptr_t>(handle)}, identity);
    CloseHandle(handle);
    return identity;
}

} // namespace newgame
