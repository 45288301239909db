// Other programs' claims on files, from the system's list of every lock and lease.
#include "platform/file_entries.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace newgame {

namespace {

// /proc/locks lists every lock and lease of the system, one a line: "1: POSIX  ADVISORY  WRITE
// 123 08:01:4567 0 EOF", the file named by its device (major and minor in hexadecimal) and its
// inode. Reading it takes no lock and breaks no lease.
constexpr std::size_t LOCKS_CHUNK = 4096;
char locks_text[LOCKS_CHUNK];

// Marks the identities that one line's claim is on, if the line names a file.
void mark_claim(const char* line, const char* end, std::span<const FileIdentity> identities,
                std::span<bool> claimed) {
    const char* token = line;
    while (token < end) {
        while (token < end && *token == ' ') {
            ++token;
        }
        const char* token_end = token;
        int colons = 0;
        while (token_end < end && *token_end != ' ') {
            colons += *token_end == ':' ? 1 : 0;
            ++token_end;
        }
        if (colons == 2) {
            char* after = nullptr;
            const unsigned long long major_number = std::strtoull(token, &after, 16);
            const unsigned long long minor_number = std::strtoull(after + 1, &after, 16);
            const unsigned long long inode = std::strtoull(after + 1, &after, 10);
            for (std::size_t i = 0; i < identities.size(); ++i) {
                const auto device = static_cast<dev_t>(identities[i].volume);
                if (identities[i].known && major_number == major(device) &&
                    minor_number == minor(device) && inode == identities[i].node) {
                    claimed[i] = true;
                }
            }
            return;
        }
        token = token_end;
    }
}

int open_locks_list() {
    int fd = -1;
    do {
        fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// Without /proc nothing can be found out: the openings go on as they did before claims were
// looked for. Any other failure to read the list is the opening's.
FileError find_claims(std::span<const FileIdentity> identities, std::span<bool> claimed) {
    for (bool& one : claimed) {
        one = false;
    }
    const int fd = open_locks_list();
    if (fd < 0) {
        return errno == ENOENT ? FileError::none : file_error_from_native(errno);
    }
    FileError error = FileError::none;
    std::size_t kept = 0; // the start of a line that the last read cut off
    for (;;) {
        const ssize_t got = ::read(fd, locks_text + kept, sizeof locks_text - kept);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = got < 0 ? file_error_from_native(errno) : FileError::none;
            mark_claim(locks_text, locks_text + kept, identities, claimed);
            break;
        }
        const char* line = locks_text;
        const char* const end = locks_text + kept + static_cast<std::size_t>(got);
        for (const char* newline = nullptr;
             (newline = static_cast<const char*>(
                  std::memchr(line, '\n', static_cast<std::size_t>(end - line)))) != nullptr;
             line = newline + 1) {
            mark_claim(line, newline, identities, claimed);
        }
        kept = static_cast<std::size_t>(end - line);
        if (kept == sizeof locks_text) {
            kept = 0; // no line is that long: skip it
        }
        std::memmove(locks_text, line, kept);
    }
    ::close(fd);
    return error;
}

} // namespace newgame
