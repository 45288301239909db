#include "platform/file_io.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace newgame {

namespace {

constexpr mode_t NEW_FILE_MODE = 0666; // narrowed by the operator's umask

FileResult opened_or_error(int fd) {
    if (fd < 0) {
        return FileResult{file_error_from_native(errno), {}, 0};
    }
    return FileResult{FileError::none, NativeFile{fd}, 0};
}

int open_retrying(const char* name, int flags) {
    int fd = -1;
    do {
        fd = ::open(name, flags | O_CLOEXEC, NEW_FILE_MODE);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int descriptor(NativeFile file) {
    return static_cast<int>(file.handle);
}

} // namespace

FileError file_error_from_native(long native_code) {
    switch (native_code) {
    case 0:
        return FileError::none;
    case ENOENT:
        return FileError::file_missing;
    case ENOTDIR:
        return FileError::path_missing;
    case EACCES:
    case EPERM:
        return FileError::access_denied;
    case EISDIR:
        return FileError::is_directory;
    case EROFS:
        return FileError::write_protected;
    case ETXTBSY:
        return FileError::sharing_violation;
    case EMFILE:
    case ENFILE:
        return FileError::no_handles;
    case ENOSPC:
    case EDQUOT:
        return FileError::no_space;
    case ENOMEM:
        return FileError::out_of_memory;
    case EIO:
        return FileError::io_error;
    case ENXIO:
    case ENODEV:
        return FileError::no_such_unit;
    case ENOMEDIUM: // no medium in the drive
        return FileError::not_ready;
    case EMEDIUMTYPE:
        return FileError::unknown_media;
    default:
        return FileError::other;
    }
}

FileResult open_existing_file(const char* name, FileAccess access) {
    int flags = O_RDWR;
    if (access == FileAccess::write_only) {
        flags = O_WRONLY;
    } else if (access == FileAccess::read_only) {
        flags = O_RDONLY;
    }
    return opened_or_error(open_retrying(name, flags));
}

FileResult create_file_keeping_contents(const char* name) {
    return opened_or_error(open_retrying(name, O_WRONLY | O_CREAT));
}

FileResult create_or_empty_file(const char* name) {
    return opened_or_error(open_retrying(name, O_WRONLY | O_CREAT | O_TRUNC));
}

FileResult read_file_at(NativeFile file, std::uint64_t offset, std::span<std::byte> into) {
    std::size_t total = 0;
    while (total < into.size()) {
        const ssize_t got = ::pread(descriptor(file), into.data() + total, into.size() - total,
                                    static_cast<off_t>(offset + total));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FileResult{file_error_from_native(errno), file, total};
        }
        if (got == 0) {
            break; // the file ends here
        }
        total += static_cast<std::size_t>(got);
    }
    return FileResult{FileError::none, file, total};
}

FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from) {
    ssize_t put = -1;
    do {
        put = ::pwrite(descriptor(file), from.data(), from.size(), static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    if (put < 0) {
        return FileResult{file_error_from_native(errno), file, 0};
    }
    return FileResult{FileError::none, file, static_cast<std::size_t>(put)};
}

FileError close_file(NativeFile file) {
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (::close(descriptor(file)) != 0 && errno != EINTR) {
        return file_error_from_native(errno);
    }
    return FileError::none;
}

} // namespace newgame
