#include "platform/linux/system_lists_linux.hpp"

#include "platform/linux/path_limits_linux.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace newgame {

namespace {

// One buffer for every list: they are read one after another, never two at once.
constexpr std::size_t LIST_CHUNK = std::size_t{64} * 1024;
char list_text[LIST_CHUNK];

// Moves what is left of the buffer to its start and reads more after it, within the bound.
void refill(ListReader& reader) {
    const std::size_t kept = reader.end - reader.start;
    std::memmove(list_text, list_text + reader.start, kept);
    reader.start = 0;
    reader.end = kept;
    const std::size_t room = sizeof list_text - kept;
    const std::size_t allowed = reader.limit - reader.read_total;
    const std::size_t asked = room < allowed ? room : allowed;
    if (asked == 0) {
        reader.ended = true;
        return;
    }
    ssize_t got = -1;
    do {
        got = ::read(reader.fd, list_text + kept, asked);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        reader.error = got < 0 ? errno : 0;
        reader.ended = true;
        return;
    }
    reader.end += static_cast<std::size_t>(got);
    reader.read_total += static_cast<std::size_t>(got);
    // A list of the kernel's fills a read as far as it goes: one that falls short has ended,
    // and the read that would say so is not made.
    reader.ended = static_cast<std::size_t>(got) < asked;
}

} // namespace

bool open_list(const char* path, std::size_t limit, ListReader& reader) {
    reader = ListReader{};
    reader.limit = limit;
    do {
        reader.fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (reader.fd < 0 && errno == EINTR);
    return reader.fd >= 0;
}

bool next_line(ListReader& reader, const char*& line, const char*& line_end) {
    for (;;) {
        const char* begin = list_text + reader.start;
        const auto* newline =
            static_cast<const char*>(std::memchr(begin, '\n', reader.end - reader.start));
        if (newline != nullptr) {
            reader.start = static_cast<std::size_t>(newline + 1 - list_text);
            if (reader.skipping) {
                reader.skipping = false; // the end of a line too long to hold
                continue;
            }
            line = begin;
            line_end = newline;
            return true;
        }
        if (reader.ended) {
            return false; // a last line without its end was cut off by the bound
        }
        if (reader.end - reader.start == sizeof list_text) {
            reader.start = reader.end; // no line is that long: passed over, up to its end
            reader.skipping = true;
        }
        refill(reader);
    }
}

void close_list(ListReader& reader) {
    if (reader.fd >= 0) {
        ::close(reader.fd);
    }
    reader.fd = -1;
}

const char* next_field(const char*& at, const char* end, std::size_t& length) {
    while (at < end && *at == ' ') {
        ++at;
    }
    const char* field = at;
    while (at < end && *at != ' ') {
        ++at;
    }
    length = static_cast<std::size_t>(at - field);
    return field;
}

namespace {

char directory_path[PATH_TEXT_LIMIT];
char mount_point[PATH_TEXT_LIMIT];

// The mount point of a mountinfo line as a plain path: blanks, tabs, line ends and
// backslashes stand there as octal escapes. False when it is too long to hold.
bool unescape_into(const char* field, std::size_t length, std::span<char> into) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        char c = field[i];
        if (c == '\\' && i + 3 < length) {
            c = static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                  (field[i + 3] - '0'));
            i += 3;
        }
        if (used + 1 >= into.size()) {
            return false;
        }
        into[used++] = c;
    }
    into[used] = '\0';
    return true;
}

// How far the mount point reaches into the path: its length when the path lies at or below
// it, else 0 (the root reaches every path, by 1).
std::size_t reach_into(const char* point, const char* path) {
    const std::size_t length = std::strlen(point);
    if (length == 1 && point[0] == '/') {
        return 1;
    }
    if (std::strncmp(point, path, length) != 0 || (path[length] != '\0' && path[length] != '/')) {
        return 0;
    }
    return length;
}

// Whether the mount point is the name in the directory.
bool is_name_in_directory(const char* point, const char* directory, const char* name) {
    const std::size_t length = std::strlen(directory);
    const std::size_t separator = length > 0 && directory[length - 1] == '/' ? 0 : 1;
    return std::strncmp(point, directory, length) == 0 &&
           (separator == 0 || point[length] == '/') &&
           std::strcmp(point + length + separator, name) == 0;
}

// A FUSE file system answers through the program of the user who mounted it (user_id=, in its
// super options): another user's may never answer.
bool is_others_fuse(const char* type, std::size_t type_length, const char* options,
                    std::size_t options_length, uid_t run_user) {
    constexpr std::size_t FUSE_LENGTH = 4;
    if (type_length < FUSE_LENGTH || std::strncmp(type, "fuse", FUSE_LENGTH) != 0) {
        return false;
    }
    constexpr const char* USER_ID = "user_id=";
    const std::size_t user_id_length = std::strlen(USER_ID);
    for (const char* at = options; at + user_id_length <= options + options_length;) {
        const char* comma = static_cast<const char*>(
            std::memchr(at, ',', static_cast<std::size_t>(options + options_length - at)));
        const char* option_end = comma != nullptr ? comma : options + options_length;
        if (std::strncmp(at, USER_ID, user_id_length) == 0) {
            const unsigned long owner = std::strtoul(at + user_id_length, nullptr, 10);
            return owner != 0 && owner != run_user;
        }
        at = option_end + 1;
    }
    return true; // no owner named: nobody vouches for it
}

} // namespace

int mounts_may_stall(std::span<const char* const> names) {
    if (::getcwd(directory_path, sizeof directory_path) == nullptr) {
        // A directory removed holds no names: the openings find that out themselves.
        return errno == ENOENT ? 0 : errno;
    }
    ListReader reader;
    if (!open_list("/proc/self/mountinfo", MOUNT_LIST_READ_LIMIT, reader)) {
        return errno == ENOENT ? 0 : errno; // without /proc nothing can be found out
    }
    const uid_t run_user = ::geteuid();
    bool at_a_name = false;
    std::size_t deepest = 0;     // the reach of the mount that holds the directory
    bool deepest_others = false; // and whether that is another user's FUSE
    const char* line = nullptr;
    const char* line_end = nullptr;
    while (!at_a_name && next_line(reader, line, line_end)) {
        const char* at = line;
        std::size_t length = 0;
        for (int skipped = 0; skipped < 4; ++skipped) {
            next_field(at, line_end, length); // id, parent, device, root
        }
        const char* point_field = next_field(at, line_end, length);
        if (!unescape_into(point_field, length, mount_point)) {
            continue;
        }
        // The optional fields end at a lone "-"; then the type, the source, the options.
        const char* field = nullptr;
        do {
            field = next_field(at, line_end, length);
        } while (length != 0 && !(length == 1 && *field == '-'));
        std::size_t type_length = 0;
        const char* type = next_field(at, line_end, type_length);
        next_field(at, line_end, length);
        std::size_t options_length = 0;
        const char* options = next_field(at, line_end, options_length);

        for (const char* name : names) {
            at_a_name = at_a_name || is_name_in_directory(mount_point, directory_path, name);
        }
        // A later line at the same point is mounted over the earlier one.
        if (const std::size_t reach = reach_into(mount_point, directory_path);
            reach != 0 && reach >= deepest) {
            deepest = reach;
            deepest_others = is_others_fuse(type, type_length, options, options_length, run_user);
        }
    }
    close_list(reader);
    if (at_a_name || deepest_others) {
        return -1;
    }
    return reader.error;
}

} // namespace newgame
