#include "platform/command/directory.hpp"

#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace newgame::command {

namespace {

// Room for the entries of a game directory in one read; a larger one takes several.
constexpr std::size_t LISTING_BYTES = std::size_t{32} * 1024;

bool is_deletable(int directory_fd, const dirent64& entry) {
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

// Reads the directory with getdents64 into a buffer of its own: opendir would allocate one,
// and that first allocation set up the whole heap of a delete that otherwise needs none.
bool collect_matches(int directory_fd, const DosNameFields& pattern,
                     std::vector<std::string>& matches) {
    alignas(dirent64) std::array<char, LISTING_BYTES> listing;
    for (;;) {
        const ssize_t got = getdents64(directory_fd, listing.data(), listing.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A directory removed while it was the current one reads as ENOENT: it is empty.
        if (got == 0 || (got < 0 && errno == ENOENT)) {
            return true;
        }
        if (got < 0) {
            return false;
        }
        for (ssize_t at = 0; at < got;) {
            // The system lays the records out aligned for dirent64, one after another.
            const auto& entry = *reinterpret_cast<const dirent64*>(listing.data() + at);
            at += entry.d_reclen;
            const std::string_view name = entry.d_name;
            if (name == "." || name == "..") {
                continue;
            }
            if (dos_pattern_matches(pattern, name) && is_deletable(directory_fd, entry)) {
                matches.emplace_back(name);
            }
        }
    }
}

} // namespace

std::optional<std::vector<std::string>> deletable_matches(const DosNameFields& pattern) {
    int directory_fd = -1;
    do {
        directory_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (directory_fd < 0 && errno == EINTR);
    if (directory_fd < 0) {
        return std::nullopt;
    }
    std::vector<std::string> matches;
    const bool complete = collect_matches(directory_fd, pattern, matches);
    close(directory_fd);
    if (!complete) {
        return std::nullopt;
    }
    return matches;
}

// unlink, never a remove that could take a directory: one that took the name since the
// listing stays.
bool delete_entry(const std::string& name) {
    return unlink(name.c_str()) == 0 || errno == ENOENT;
}

} // namespace newgame::command
