// A player's FUSE file system, for the tests: it shows a folder of the player's at the mount
// point, entry for entry, and carries out on it whatever is asked. Its mount names the player
// (nobody) as its owner and is open to everyone, as a FUSE program of a player's is where
// /etc/fuse.conf has user_allow_other. Mounted by root (the test) through mount(2) with a
// descriptor of /dev/fuse, so that nothing of the machine's FUSE set-up is used or changed.
//
//   newgame_player_fs [--as-root] [--detach-at-root] FOLDER MOUNT_POINT
//
// --as-root         every entry shows as root's, writable by nobody else: the lie that would
//                   make root trust the player's links and programs
// --detach-at-root  the first request made by root takes the mount out of the tree (a lazy
//                   unmount); root's working folder stays inside it, out of the table
//
// Prints "mounted" on a line once the mount stands, then answers until it is ended.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned PLAYER = 65534;

std::string source;
std::string mount_point;
bool as_root = false;
bool detach_at_root = false;
bool detached = false;

std::string real(const char* path) {
    return source + path;
}

// Whoever asks: root's first request takes the mount out of the tree, when that was asked.
void watch_who_asks() {
    if (detach_at_root && !detached && fuse_get_context()->uid == 0) {
        detached = true;
        umount2(mount_point.c_str(), MNT_DETACH);
    }
}

int result(int value) {
    return value < 0 ? -errno : value;
}

void show(struct stat* status) {
    if (as_root) {
        status->st_uid = 0;
        status->st_gid = 0;
        status->st_mode &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    }
}

int get_attributes(const char* path, struct stat* status, fuse_file_info* file) {
    watch_who_asks();
    const int got = file != nullptr ? fstat(static_cast<int>(file->fh), status)
                                    : lstat(real(path).c_str(), status);
    if (got != 0) {
        return -errno;
    }
    show(status);
    return 0;
}

int check_access(const char* path, int mask) {
    watch_who_asks();
    return result(access(real(path).c_str(), mask));
}

int read_link(const char* path, char* into, size_t size) {
    watch_who_asks();
    const ssize_t length = readlink(real(path).c_str(), into, size - 1);
    if (length < 0) {
        return -errno;
    }
    into[length] = '\0';
    return 0;
}

int read_folder(const char* path, void* into, fuse_fill_dir_t fill, off_t /*offset*/,
                fuse_file_info* /*file*/, fuse_readdir_flags /*flags*/) {
    watch_who_asks();
    DIR* folder = opendir(real(path).c_str());
    if (folder == nullptr) {
        return -errno;
    }
    while (const dirent* entry = readdir(folder)) {
        fill(into, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    closedir(folder);
    return 0;
}

int open_file(const char* path, fuse_file_info* file) {
    watch_who_asks();
    const int fd = open(real(path).c_str(), file->flags & ~O_NOFOLLOW);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int create_file(const char* path, mode_t mode, fuse_file_info* file) {
    watch_who_asks();
    const int fd = open(real(path).c_str(), file->flags | O_CREAT, mode);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int read_file(const char* /*path*/, char* into, size_t size, off_t offset, fuse_file_info* file) {
    return result(static_cast<int>(pread(static_cast<int>(file->fh), into, size, offset)));
}

int write_file(const char* /*path*/, const char* from, size_t size, off_t offset,
               fuse_file_info* file) {
    return result(static_cast<int>(pwrite(static_cast<int>(file->fh), from, size, offset)));
}

int cut_file(const char* path, off_t size, fuse_file_info* file) {
    watch_who_asks();
    return result(file != nullptr ? ftruncate(static_cast<int>(file->fh), size)
                                  : truncate(real(path).c_str(), size));
}

int release_file(const char* /*path*/, fuse_file_info* file) {
    close(static_cast<int>(file->fh));
    return 0;
}

int remove_file(const char* path) {
    watch_who_asks();
    return result(unlink(real(path).c_str()));
}

int change_times(const char* path, const timespec times[2], fuse_file_info* /*file*/) {
    watch_who_asks();
    return result(utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int change_mode(const char* path, mode_t mode, fuse_file_info* /*file*/) {
    watch_who_asks();
    return result(chmod(real(path).c_str(), mode));
}

// The file system asks for its own options: the player's, open to everyone.
void* start(fuse_conn_info* /*connection*/, fuse_config* config) {
    config->use_ino = 1;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        const std::string option = argv[first];
        if (option == "--as-root") {
            as_root = true;
        } else if (option == "--detach-at-root") {
            detach_at_root = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[first]);
            return 2;
        }
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: %s [--as-root] [--detach-at-root] FOLDER MOUNT_POINT\n",
                     argv[0]);
        return 2;
    }
    source = argv[first];
    mount_point = argv[first + 1];

    const int fuse_fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse_fd < 0) {
        std::fprintf(stderr, "cannot open /dev/fuse: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string options = "fd=" + std::to_string(fuse_fd) +
                                ",rootmode=40000,user_id=" + std::to_string(PLAYER) +
                                ",group_id=" + std::to_string(PLAYER) + ",allow_other";
    if (mount("player", mount_point.c_str(), "fuse.player", MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
        std::fprintf(stderr, "cannot mount: %s\n", std::strerror(errno));
        return 1;
    }

    fuse_operations operations{};
    operations.getattr = get_attributes;
    operations.access = check_access;
    operations.readlink = read_link;
    operations.readdir = read_folder;
    operations.open = open_file;
    operations.create = create_file;
    operations.read = read_file;
    operations.write = write_file;
    operations.truncate = cut_file;
    operations.release = release_file;
    operations.unlink = remove_file;
    operations.utimens = change_times;
    operations.chmod = change_mode;
    operations.init = start;

    char program_name[] = "newgame_player_fs";
    char* fuse_argv[] = {program_name, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
    fuse* session = fuse_new(&args, &operations, sizeof operations, nullptr);
    const std::string held = "/dev/fd/" + std::to_string(fuse_fd);
    if (session == nullptr || fuse_mount(session, held.c_str()) != 0) {
        std::fprintf(stderr, "cannot start the FUSE session\n");
        umount2(mount_point.c_str(), MNT_DETACH);
        return 1;
    }
    std::printf("mounted\n");
    std::fflush(stdout);
    const int loop = fuse_loop(session);
    fuse_unmount(session);
    fuse_destroy(session);
    return loop == 0 ? 0 : 1;
}
