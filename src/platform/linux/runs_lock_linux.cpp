#include "platform/linux/runs_lock_linux.hpp"

#include "platform/file_walk.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace newgame {

namespace {

// Where an operator's runs meet. Root's runs all meet in /run, whatever environment sudo or
// su handed on. Another operator's meet in their runtime directory, or else in their home.
struct LockPlace {
    const char* folder; // absolute; anything else is no place
    const char* name;
};

constexpr const char* ROOT_RUNTIME_FOLDER = "/run";
constexpr const char* RUNTIME_LOCK_NAME = "newgame.lock";
constexpr const char* HOME_LOCK_NAME = ".newgame.lock";
// Nobody but the operator can open it, so nobody else can lock it.
constexpr mode_t LOCK_FILE_MODE = 0600;
constexpr mode_t PERMISSION_BITS = 07777;
// The wait looks again at growing intervals, so that a long wait costs next to nothing and
// a short one ends soon after the other run.
constexpr long FIRST_PAUSE_MILLISECONDS = 1;
constexpr long LONGEST_PAUSE_MILLISECONDS = 50;
constexpr long NANOSECONDS_PER_MILLISECOND = 1000000;

int runs_lock = -1;
uid_t run_user = 0; // the effective user of the run, asked once

int open_retrying(int folder, const char* name, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens the folder from "/" one name at a time without following any link, each folder on
// the way safe as the walk along a game file's name defines it (file_walk.hpp). The place
// itself is stricter: nobody else may put anything into it, sticky or not, since a lock file
// that a player made first would hold every run up. -1 when it is missing, unsafe or no
// absolute path.
int open_place_folder(const char* path) {
    if (path == nullptr || !is_absolute_path(path)) {
        return -1; // a relative path would be taken in the game directory
    }
    const FolderResult root = open_root_folder();
    if (root.error != FileError::none) {
        return -1;
    }
    NativeFolder folder = root.folder;
    const char* at = path;
    for (;;) {
        const EntryLook look = look_at_folder(folder);
        if (look.error != FileError::none || !is_safe_folder(look)) {
            break;
        }
        while (*at == '/') {
            ++at;
        }
        if (*at == '\0') {
            if (look.writable_by_others) {
                break;
            }
            return static_cast<int>(folder.handle);
        }
        const std::size_t length = component_length(at);
        char name[NAME_MAX + 1];
        if (length > NAME_MAX) {
            break;
        }
        std::memcpy(name, at, length);
        name[length] = '\0';
        at += length;
        // A link on the way is no folder here: open_subfolder never follows one.
        const FolderResult next = open_subfolder(folder, name);
        close_folder(folder);
        if (next.error != FileError::none) {
            return -1;
        }
        folder = next.folder;
    }
    close_folder(folder);
    return -1;
}

// The lock file in the place, made if missing: a regular file of the operator's, readable by
// nobody else. -1 when the place cannot hold it.
int open_lock_file(const LockPlace& place) {
    const int folder = open_place_folder(place.folder);
    if (folder < 0) {
        return -1;
    }
    const int fd =
        open_retrying(folder, place.name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                      LOCK_FILE_MODE);
    ::close(folder);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != run_user ||
        ((status.st_mode & PERMISSION_BITS) != LOCK_FILE_MODE &&
         ::fchmod(fd, LOCK_FILE_MODE) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// -1 when no place can hold the lock: root without a sound /run, another operator with
// neither a sound runtime directory nor a sound home. The run then goes on alone, as before
// there was a lock: the lock only keeps one operator's own runs apart, and no player can take
// these places away.
int open_first_lock_file() {
    if (run_user == 0) {
        return open_lock_file({ROOT_RUNTIME_FOLDER, RUNTIME_LOCK_NAME});
    }
    for (const LockPlace& place : {LockPlace{std::getenv("XDG_RUNTIME_DIR"), RUNTIME_LOCK_NAME},
                                   LockPlace{std::getenv("HOME"), HOME_LOCK_NAME}}) {
        if (const int fd = open_lock_file(place); fd >= 0) {
            return fd;
        }
    }
    return -1;
}

void pause_for(long milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * NANOSECONDS_PER_MILLISECOND};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

// The time waited is the sum of the pauses, never a clock reading: a clock may stand still
// (set back, or frozen for a test) and the wait must end all the same.
RunsTurn take_runs_lock(unsigned wait_seconds) {
    run_user = ::geteuid();
    const int fd = open_first_lock_file();
    if (fd < 0) {
        return RunsTurn::unserialised;
    }
    const long bound = static_cast<long>(wait_seconds) * 1000;
    long waited = 0;
    long pause = FIRST_PAUSE_MILLISECONDS;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            runs_lock = fd;
            return RunsTurn::taken;
        }
        if (errno == EINTR) {
            continue;
        }
        // A lock that cannot be had at all (no locks on this file system) leaves the run
        // alone, as a missing place does.
        const bool held_by_another_run = errno == EWOULDBLOCK;
        if (!held_by_another_run || waited >= bound) {
            ::close(fd);
            return held_by_another_run ? RunsTurn::refused : RunsTurn::unserialised;
        }
        pause = std::min(pause, bound - waited);
        pause_for(pause);
        waited += pause;
        pause = std::min(pause * 2, LONGEST_PAUSE_MILLISECONDS);
    }
}

void give_up_runs_lock() {
    if (runs_lock >= 0) {
        ::close(runs_lock); // closing the only descriptor gives the lock up
        runs_lock = -1;
    }
}

} // namespace newgame
