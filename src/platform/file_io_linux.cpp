#include "platform/file_io.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace newgame {

namespace {

constexpr mode_t NEW_FILE_MODE = 0666; // narrowed by the operator's umask
// Links followed for one name, and new attempts when the directory changes under an
// opening; more than the system itself follows, so that only a loop reaches it.
constexpr int LINK_HOPS = 40;

int descriptor(NativeFile file) {
    return static_cast<int>(file.handle);
}

int open_retrying(int directory, const char* path, int flags) {
    int fd = -1;
    do {
        fd = ::openat(directory, path, flags | O_CLOEXEC, NEW_FILE_MODE);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void close_quietly(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

// Where a name stands: a directory (the current one, or the directory of a link followed)
// and a path from it. Fixed buffers, so that following links never needs memory.
struct Place {
    int directory = AT_FDCWD;
    char path[PATH_MAX]{};

    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
        if (directory != AT_FDCWD) {
            close_quietly(directory);
        }
    }
};

// A link's owner: the user of the run or the administrator. A link that a player planted in
// a shared game directory is never followed.
bool trusted_owner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves the place on to the target of the link held by link_fd: a relative target counts
// from the directory that holds the link.
FileError step_to_link_target(Place& place, int link_fd) {
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link_fd, "", target, sizeof target);
    if (length < 0) {
        return file_error_from_native(errno);
    }
    if (static_cast<std::size_t>(length) >= sizeof target) {
        return FileError::other; // no name that long can be opened
    }
    target[length] = '\0';
    if (target[0] != '/') {
        if (char* slash = std::strrchr(place.path, '/'); slash != nullptr) {
            // The link stands in a directory of its own: go on from there.
            slash[slash == place.path ? 1 : 0] = '\0';
            const int holder = open_retrying(place.directory, place.path, O_PATH | O_DIRECTORY);
            if (holder < 0) {
                return file_error_from_native(errno);
            }
            if (place.directory != AT_FDCWD) {
                close_quietly(place.directory);
            }
            place.directory = holder;
        }
    }
    std::memcpy(place.path, target, static_cast<std::size_t>(length) + 1);
    return FileError::none;
}

// Follows accepted links from the place to the thing at its end, without opening it: on
// success `status` is that thing's (a file, directory, FIFO, device...) and the place names
// it without a link. A name that leads nowhere gives file_missing, with the place where a
// new file would go. A name that is no link costs one look; only a link is opened.
FileError follow_links(Place& place, struct stat& status) {
    for (int hop = 0; hop < LINK_HOPS; ++hop) {
        if (::fstatat(place.directory, place.path, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return file_error_from_native(errno);
        }
        if (!S_ISLNK(status.st_mode)) {
            return FileError::none;
        }
        if (!trusted_owner(status.st_uid)) {
            return FileError::foreign_link;
        }
        // The target is read from the very link checked, through a path-only descriptor of
        // it: its text cannot change. Another thing put under the name since the look is
        // looked at afresh.
        const int fd = open_retrying(place.directory, place.path, O_PATH | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT) {
                continue;
            }
            return file_error_from_native(errno);
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0) {
            const FileError error = file_error_from_native(errno);
            close_quietly(fd);
            return error;
        }
        if (!S_ISLNK(held.st_mode) || !same_file(held, status)) {
            close_quietly(fd);
            continue;
        }
        const FileError stepped = step_to_link_target(place, fd);
        close_quietly(fd);
        if (stepped != FileError::none) {
            return stepped;
        }
    }
    return FileError::other; // a loop of links
}

FileError kind_error(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return FileError::is_directory;
    }
    return S_ISREG(status.st_mode) ? FileError::none : FileError::not_regular_file;
}

FileIdentity identity_of(const struct stat& status) {
    return FileIdentity{true, static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

// The result of an opening: the descriptor with the identity of what it opened, or, when that
// cannot be had, the error (and the descriptor closed).
FileResult opened_file(int fd) {
    FileIdentity identity;
    if (const FileError error = identify_open_file(NativeFile{fd}, identity);
        error != FileError::none) {
        close_quietly(fd);
        return FileResult{error, {}, 0, {}};
    }
    return FileResult{FileError::none, NativeFile{fd}, 0, identity};
}

// Opens the regular file the name leads to with the access flags, creating it when
// missing and `create` is set. What is opened is always the file that was checked: the
// opening never follows a link itself (O_NOFOLLOW) and is compared with the checked file;
// when the directory changed in between, the name is followed afresh. O_NONBLOCK keeps a
// FIFO that appears at the last moment from blocking; on a regular file it has no effect.
FileResult open_regular_file(const char* name, int access, bool create) {
    Place place;
    std::strncpy(place.path, name, sizeof place.path - 1);
    for (int attempt = 0; attempt < LINK_HOPS; ++attempt) {
        struct stat checked_status {};
        const FileError followed = follow_links(place, checked_status);
        int fd = -1;
        if (followed == FileError::file_missing && create) {
            // Only a new file is made here: one that appeared meanwhile is followed afresh.
            fd = open_retrying(place.directory, place.path,
                               access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK);
            if (fd >= 0) {
                return opened_file(fd);
            }
            if (errno == EEXIST) {
                continue;
            }
            return FileResult{file_error_from_native(errno), {}, 0};
        }
        if (followed != FileError::none) {
            return FileResult{followed, {}, 0};
        }
        if (const FileError kind = kind_error(checked_status); kind != FileError::none) {
            return FileResult{kind, {}, 0};
        }
        fd = open_retrying(place.directory, place.path, access | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOENT) {
                continue; // replaced by a link, or removed, since it was checked
            }
            return FileResult{file_error_from_native(errno), {}, 0};
        }
        const FileResult opened = opened_file(fd);
        if (opened.error != FileError::none || opened.identity == identity_of(checked_status)) {
            return opened;
        }
        close_quietly(fd); // another file took the name meanwhile
    }
    return FileResult{FileError::other, {}, 0};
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
    case EFBIG: // past the file size limit (SIGXFSZ is ignored): no room, like a full disk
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
    return open_regular_file(name, flags, false);
}

FileResult create_file_keeping_contents(const char* name) {
    return open_regular_file(name, O_WRONLY, true);
}

FileResult open_or_create_for_writing(const char* name) {
    return open_regular_file(name, O_WRONLY, true);
}

FileError empty_file(NativeFile file) {
    int result = -1;
    do {
        result = ::ftruncate(descriptor(file), 0);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? FileError::none : file_error_from_native(errno);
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

FileIdentity identify_file(const char* name) {
    Place place;
    std::strncpy(place.path, name, sizeof place.path - 1);
    struct stat status {};
    if (follow_links(place, status) != FileError::none) {
        return {};
    }
    if (kind_error(status) != FileError::none) {
        return {};
    }
    return identity_of(status);
}

FileError identify_open_file(NativeFile file, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) {
        return file_error_from_native(errno);
    }
    identity = identity_of(status);
    return FileError::none;
}

} // namespace newgame
