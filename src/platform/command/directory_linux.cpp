#include "platform/command/directory.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace newgame::command {

namespace {

bool is_deletable(int directory_fd, const dirent& entry) {
    if (entry.d_type == DT_REG || entry.d_type == DT_LNK) {
        return true;
    }
    if (entry.d_type != DT_UNKNOWN) {
        return false;
    }
    // Some file systems do not say the kind in the entry.
    struct stat status {};
    if (fstatat(directory_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
}

} // namespace

std::optional<std::vector<DirectoryEntry>> read_current_directory() {
    DIR* directory = opendir(".");
    if (directory == nullptr) {
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        entries.push_back({name, is_deletable(dirfd(directory), *entry)});
    }
    closedir(directory);
    if (!complete) {
        return std::nullopt;
    }
    return entries;
}

// unlink, never a remove that could take a directory: one that took the name since the
// listing stays.
bool delete_entry(const std::string& name) {
    return unlink(name.c_str()) == 0 || errno == ENOENT;
}

} // namespace newgame::command
