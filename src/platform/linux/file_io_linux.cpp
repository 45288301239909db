#include "platform/file_entries.hpp"
#include "platform/file_io.hpp"
#include "platform/linux/system_lists_linux.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace newgame {

namespace {

constexpr mode_t NEW_FILE_MODE = 0666; // narrowed by the operator's umask
constexpr mode_t OWNER_READ_WRITE = S_IRUSR | S_IWUSR;
constexpr mode_t PERMISSION_BITS = 07777;

int descriptor(NativeFile file) {
    return static_cast<int>(file.handle);
}

int folder_descriptor(NativeFolder folder) {
    return folder == CURRENT_FOLDER ? AT_FDCWD : static_cast<int>(folder.handle);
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

// The user the run acts as, asked once: the run never changes it. Kept at file level, so that
// no guarded local static needs the C++ runtime.
struct RunUser {
    bool known = false;
    uid_t id = 0;
};
RunUser run_user;

// Root, or the user the run acts as: their entries are the operator's own.
bool trusted_owner(uid_t owner) {
    if (!run_user.known) {
        run_user = RunUser{true, ::geteuid()};
    }
    return owner == 0 || owner == run_user.id;
}

EntryKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::regular;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::folder;
    }
    return S_ISLNK(mode) ? EntryKind::link : EntryKind::other;
}

FileIdentity identity_of(const struct stat& status) {
    return FileIdentity{true, static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

// An owner who is neither root nor the user of the run can write the entry (and change its
// mode) whatever the mode says; a group or anyone else may write it when the mode lets them.
EntryLook look_of(const struct stat& status) {
    EntryLook look;
    look.kind = kind_of(status.st_mode);
    look.identity = identity_of(status);
    look.trusted_owner = trusted_owner(status.st_uid);
    look.writable_by_others = !look.trusted_owner || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    look.sticky = (status.st_mode & S_ISVTX) != 0;
    look.link_count = static_cast<std::uint32_t>(status.st_nlink);
    return look;
}

EntryLook failed_look(int native) {
    EntryLook look;
    look.error = file_error_from_native(native);
    return look;
}

// The open file with its identity. An open file always has one: a failure to get it is an
// error of the file.
FileResult identify_open_file(NativeFile file) {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) {
        return FileResult{file_error_from_native(errno), file, 0, {}};
    }
    return FileResult{FileError::none, file, 0, identity_of(status)};
}

// The result of an opening: the descriptor with the identity of what it opened, or, when that
// cannot be had, the error (and the descriptor closed).
FileResult opened_file(int fd) {
    const FileResult identified = identify_open_file(NativeFile{fd});
    if (identified.error != FileError::none) {
        close_quietly(fd);
        return FileResult{identified.error, {}, 0, {}};
    }
    return identified;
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

// statx, for the mount the name leads through as well: a folder that the operator's shell
// named must lie in the working folder's mount, not only be the same file.
EntryLook look_at_entry(NativeFolder folder, const char* name) {
    struct statx found {};
    if (::statx(folder_descriptor(folder), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_MNT_ID, &found) != 0) {
        if (errno == ENOENT) {
            return EntryLook{};
        }
        return failed_look(errno);
    }
    struct stat status {};
    status.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
    status.st_ino = found.stx_ino;
    status.st_mode = found.stx_mode;
    status.st_uid = found.stx_uid;
    status.st_nlink = found.stx_nlink;
    EntryLook look = look_of(status);
    if ((found.stx_mask & STATX_MNT_ID) != 0) {
        look.identity.mount = found.stx_mnt_id;
    }
    return look;
}

EntryLook look_at_folder(NativeFolder folder) {
    struct stat status {};
    const int result = folder == CURRENT_FOLDER ? ::fstatat(AT_FDCWD, ".", &status, 0)
                                                : ::fstat(folder_descriptor(folder), &status);
    return result == 0 ? look_of(status) : failed_look(errno);
}

FolderResult open_root_folder(const char* /*path*/) {
    const int fd = open_retrying(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
    if (fd < 0) {
        return FolderResult{file_error_from_native(errno), {}};
    }
    return FolderResult{FileError::none, NativeFolder{fd}};
}

FolderResult open_subfolder(NativeFolder folder, const char* name) {
    const int fd =
        open_retrying(folder_descriptor(folder), name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        return FolderResult{FileError::none, NativeFolder{fd}};
    }
    if (errno == ENOTDIR || errno == ELOOP) {
        return FolderResult{FileError::changed_meanwhile, {}};
    }
    return FolderResult{file_error_from_native(errno), {}};
}

void close_folder(NativeFolder folder) {
    if (folder != CURRENT_FOLDER) {
        close_quietly(folder_descriptor(folder));
    }
}

FileError read_link(NativeFolder folder, const char* name, std::span<char> into) {
    const ssize_t length = ::readlinkat(folder_descriptor(folder), name, into.data(), into.size());
    if (length < 0) {
        return errno == ENOENT || errno == EINVAL ? FileError::changed_meanwhile
                                                  : file_error_from_native(errno);
    }
    if (static_cast<std::size_t>(length) >= into.size()) {
        return FileError::other; // no name that long can be opened
    }
    into[static_cast<std::size_t>(length)] = '\0';
    return FileError::none;
}

// O_NONBLOCK keeps a FIFO that appears at the last moment from blocking the opening (it
// gives ENXIO instead), and makes another program's lease refuse the opening (EWOULDBLOCK)
// instead of holding it until the lease is broken: the system has told the holder to give
// it up, as at any opening that meets it, and the run stops. An opening for reading only
// meets no read lease. On a regular file O_NONBLOCK has no other effect.
FileResult open_entry(NativeFolder folder, const char* name, FileAccess access,
                      const EntryLook& /*looked*/) {
    int flags = O_RDWR;
    if (access == FileAccess::write_only) {
        flags = O_WRONLY;
    } else if (access == FileAccess::read_only) {
        flags = O_RDONLY;
    }
    const int fd = open_retrying(folder_descriptor(folder), name, flags | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        return opened_file(fd);
    }
    switch (errno) {
    case ENOENT: // removed
    case ELOOP:  // a link now
    case ENXIO:  // a FIFO without reader, or a socket
        return FileResult{FileError::changed_meanwhile, {}, 0, {}};
    case EWOULDBLOCK:
        return FileResult{FileError::sharing_violation, {}, 0, {}};
    default:
        return FileResult{file_error_from_native(errno), {}, 0, {}};
    }
}

// A file the run creates is one the next run must write too: the operator's umask decides
// who else may read and write it, never that the owner may not.
FileResult create_entry(NativeFolder folder, const char* name, const EntryLook& /*looked*/) {
    const int fd = open_retrying(folder_descriptor(folder), name,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return FileResult{
            errno == EEXIST ? FileError::already_exists : file_error_from_native(errno), {}, 0, {}};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int native = errno;
        close_quietly(fd);
        return FileResult{file_error_from_native(native), {}, 0, {}};
    }
    if ((status.st_mode & OWNER_READ_WRITE) != OWNER_READ_WRITE &&
        ::fchmod(fd, (status.st_mode & PERMISSION_BITS) | OWNER_READ_WRITE) != 0) {
        const int native = errno;
        close_quietly(fd);
        return FileResult{file_error_from_native(native), {}, 0, {}};
    }
    return FileResult{FileError::none, NativeFile{fd}, 0, identity_of(status)};
}

namespace {

// Another program's record lock, a process's or an open file description's, that a lock of
// the whole file would meet: F_OFD_GETLK tells of it and takes none. A file system that keeps
// no such locks cannot be asked, and nobody can hold one there.
FileError find_record_lock(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result = -1;
    do {
        result = ::fcntl(fd, F_OFD_GETLK, &whole);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS
                   ? FileError::none
                   : file_error_from_native(errno);
    }
    return whole.l_type == F_UNLCK ? FileError::none : FileError::sharing_violation;
}

// Another program's flock lock, shared or exclusive: nothing tells of one but an attempt to
// take the whole file, which fails at once beside it. The lock is given up as soon as it is
// had; where it cannot be, the run goes no further with the file (closing it gives the lock
// up), so that it never writes while it holds one. Where the attempt cannot be made, nothing
// is seen: a file system without flock (EOPNOTSUPP, EINVAL), a read-only opening on NFS,
// where flock is a record lock of the server's and an exclusive one needs write access
// (EBADF; a record lock there is found by F_OFD_GETLK), or no lock server (ENOLCK).
FileError find_whole_file_lock(int fd) {
    int result = -1;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        do {
            result = ::flock(fd, LOCK_UN);
        } while (result != 0 && errno == EINTR);
        return result == 0 ? FileError::none : file_error_from_native(errno);
    }
    switch (errno) {
    case EWOULDBLOCK:
        return FileError::sharing_violation;
    case EBADF:
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL:
        return FileError::none;
    default:
        return file_error_from_native(errno);
    }
}

} // namespace

// Both looked for on the run's own descriptor, never through a list of the system's: no
// player can hide a lock, or make the look slow, by holding many others.
FileError find_locks_on_file(NativeFile file) {
    if (const FileError record = find_record_lock(descriptor(file)); record != FileError::none) {
        return record;
    }
    return find_whole_file_lock(descriptor(file));
}

// The mount's number only, with AT_STATX_DONT_SYNC: FUSE then answers from what the kernel
// holds, and the root of a mount that was never asked anything is what its mount options
// said. The number is the one the table lists (STATX_MNT_ID, not STATX_MNT_ID_UNIQUE).
MountLook look_at_mount(NativeFolder folder, const char* name) {
    struct statx found {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC |
                      (name == nullptr ? AT_EMPTY_PATH : 0);
    if (::statx(folder_descriptor(folder), name == nullptr ? "" : name, flags, STATX_MNT_ID,
                &found) != 0) {
        if (errno == ENOENT) {
            return MountLook{};
        }
        return MountLook{file_error_from_native(errno), false, 0};
    }
    if ((found.stx_mask & STATX_MNT_ID) == 0) {
        return MountLook{FileError::not_trusted, true, 0}; // a kernel that cannot tell
    }
    return MountLook{FileError::none, true, found.stx_mnt_id};
}

FolderResult hold_entry(NativeFolder folder, const char* name) {
    const int fd = open_retrying(folder_descriptor(folder), name, O_PATH | O_NOFOLLOW);
    if (fd < 0) {
        return FolderResult{
            errno == ENOENT ? FileError::changed_meanwhile : file_error_from_native(errno), {}};
    }
    return FolderResult{FileError::none, NativeFolder{fd}};
}

// Without /proc there is no table to read, which no player can bring about: the run goes on.
// A table read short, or that cannot be made sense of, is no table the run can trust.
FileError find_mounts(std::span<const std::uint64_t> mounts, std::span<MountKind> kinds) {
    constexpr std::size_t AT_ONCE = 8;
    MountLine lines[AT_ONCE] = {};
    const std::size_t count = mounts.size() < AT_ONCE ? mounts.size() : AT_ONCE;
    const int read = read_mount_table(mounts.first(count), std::span(lines, count));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (read == MOUNT_TABLE_UNOPENED) {
            kinds[i] = MountKind::safe;
        } else if (i >= count || lines[i] == MountLine::absent) {
            kinds[i] = MountKind::missing;
        } else {
            kinds[i] = lines[i] == MountLine::safe ? MountKind::safe : MountKind::others;
        }
    }
    return read == MOUNT_TABLE_UNREAD ? FileError::sharing_violation : FileError::none;
}

std::size_t root_length(const char* path) {
    return path[0] == '/' ? 1 : 0;
}

std::size_t component_length(const char* path) {
    return std::strcspn(path, "/");
}

bool is_absolute_path(const char* path) {
    return path[0] == '/';
}

namespace {

// A positional read or write refused with EINVAL: the offset is one the file cannot be
// moved to (negative, or past what the file system allows); an opening's EINVAL is another
// matter, and EFBIG stays a full disk.
FileError positional_error(int error) {
    return error == EINVAL ? FileError::bad_position : file_error_from_native(error);
}

} // namespace

FileResult read_file_once(NativeFile file, std::uint64_t offset, std::span<std::byte> into) {
    ssize_t got = -1;
    do {
        got = ::pread(descriptor(file), into.data(), into.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return FileResult{positional_error(errno), file, 0, {}};
    }
    return FileResult{FileError::none, file, static_cast<std::size_t>(got), {}};
}

FileError empty_file(NativeFile file) {
    int result = -1;
    do {
        result = ::ftruncate(descriptor(file), 0);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? FileError::none : file_error_from_native(errno);
}

FileResult write_file_at(NativeFile file, std::uint64_t offset, std::span<const std::byte> from) {
    ssize_t put = -1;
    do {
        put = ::pwrite(descriptor(file), from.data(), from.size(), static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    if (put < 0) {
        return FileResult{positional_error(errno), file, 0};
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
