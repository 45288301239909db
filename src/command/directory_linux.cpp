#include "command/directory.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace newgame::command {

namespace {

// Room for the entries of a game directory in one read; a larger one takes several.
constexpr std::size_t LISTING_BYTES = std::size_t{32} * 1024;
constexpr std::size_t FIRST_NAMES_BYTES = 256;

// In static storage, not on the stack: the interpreter must also run where the operator's
// stack limit is small (a few pages), and one listing is read at a time.
alignas(dirent64) std::array<char, LISTING_BYTES> listing;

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

bool add_name(NameList& names, std::string_view name) {
    const std::size_t needed = names.used + name.size() + 1;
    if (needed > names.capacity) {
        std::size_t capacity = names.capacity == 0 ? FIRST_NAMES_BYTES : names.capacity;
        while (capacity < needed) {
            capacity *= 2;
        }
        void* grown = std::realloc(names.bytes, capacity);
        if (grown == nullptr) {
            return false;
        }
        names.bytes = static_cast<char*>(grown);
        names.capacity = capacity;
    }
    std::memcpy(names.bytes + names.used, name.data(), name.size());
    names.bytes[names.used + name.size()] = '\0';
    names.used = needed;
    ++names.count;
    return true;
}

// Reads the directory with getdents64 into a buffer of its own: opendir would allocate one.
Listing collect_from(int directory_fd, const DosNameFields& pattern, NameList& matches) {
    for (;;) {
        const ssize_t got = getdents64(directory_fd, listing.data(), listing.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A directory removed while it was the current one reads as ENOENT: it is empty.
        if (got == 0 || (got < 0 && errno == ENOENT)) {
            return Listing::complete;
        }
        if (got < 0) {
            return Listing::unreadable;
        }
        for (ssize_t at = 0; at < got;) {
            // The system lays the records out aligned for dirent64, one after another.
            const auto& entry = *reinterpret_cast<const dirent64*>(listing.data() + at);
            at += entry.d_reclen;
            const std::string_view name = entry.d_name;
            if (name == "." || name == "..") {
                continue;
            }
            if (dos_pattern_matches(pattern, name) && is_deletable(directory_fd, entry) &&
                !add_name(matches, name)) {
                return Listing::out_of_memory;
            }
        }
    }
}

} // namespace

Listing collect_deletable_matches(const DosNameFields& pattern, NameList& matches) {
    int directory_fd = -1;
    do {
        directory_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (directory_fd < 0 && errno == EINTR);
    if (directory_fd < 0) {
        return Listing::unreadable;
    }
    const Listing listed = collect_from(directory_fd, pattern, matches);
    close(directory_fd);
    return listed;
}

void release_names(NameList& names) {
    std::free(names.bytes);
    names = NameList{};
}

// unlink, never a remove that could take a directory: one that took the name since the
// listing stays.
bool delete_entry(const char* name) {
    return unlink(name) == 0 || errno == ENOENT;
}

} // namespace newgame::command
