#include "platform/linux/system_lists_linux.hpp"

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
// Only a read that gives nothing is the list's end: the kernel's lists under /proc give at
// most a page a read, however much is asked for. Where a list must be read whole, one byte
// past the bound is asked for, so that a list that goes on past it is told from one that ends
// there.
void refill(ListReader& reader) {
    const std::size_t kept = reader.end - reader.start;
    std::memmove(list_text, list_text + reader.start, kept);
    reader.start = 0;
    reader.end = kept;
    const std::size_t room = sizeof list_text - kept;
    const std::size_t allowed = reader.limit + (reader.whole ? 1 : 0) - reader.read_total;
    const std::size_t asked = room < allowed ? room : allowed;
    if (asked == 0) {
        reader.ended = true; // as far as the bound lets it be read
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
    reader.read_total += static_cast<std::size_t>(got);
    if (reader.read_total > reader.limit) {
        reader.past_limit = true; // what the bound leaves out is not taken for a line
        reader.ended = true;
        got -= static_cast<ssize_t>(reader.read_total - reader.limit);
    }
    reader.end += static_cast<std::size_t>(got);
}

} // namespace

bool open_list(const char* path, std::size_t limit, ListReader& reader, bool whole) {
    reader = ListReader{};
    reader.limit = limit;
    reader.whole = whole;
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
            reader.line_passed = true;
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

// Parses a decimal number that fills the field; false when the field is no such number.
bool parse_number(const char* field, std::size_t length, std::uint64_t& number) {
    if (length == 0 || length > 20) {
        return false;
    }
    number = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (field[i] < '0' || field[i] > '9') {
            return false;
        }
        number = number * 10 + static_cast<std::uint64_t>(field[i] - '0');
    }
    return true;
}

bool is_text(const char* field, std::size_t length, const char* text) {
    return std::strlen(text) == length && std::strncmp(field, text, length) == 0;
}

// A FUSE file system answers through the program of the user who mounted it (user_id=, in its
// super options): another user's may never answer. "fuse", "fuseblk" and "fuse.<name>" are
// FUSE's; "fusectl", its control file system, is the kernel's.
bool is_others_fuse(const char* type, std::size_t type_length, const char* options,
                    std::size_t options_length, uid_t run_user) {
    constexpr std::size_t FUSE_LENGTH = 4;
    const bool fuse = is_text(type, type_length, "fuse") || is_text(type, type_length, "fuseblk") ||
                      (type_length > FUSE_LENGTH && std::strncmp(type, "fuse.", 5) == 0);
    if (!fuse) {
        return false;
    }
    constexpr const char* USER_ID = "user_id=";
    const std::size_t user_id_length = std::strlen(USER_ID);
    for (const char* at = options; at < options + options_length;) {
        const char* comma = static_cast<const char*>(
            std::memchr(at, ',', static_cast<std::size_t>(options + options_length - at)));
        const char* option_end = comma != nullptr ? comma : options + options_length;
        const auto length = static_cast<std::size_t>(option_end - at);
        std::uint64_t owner = 0;
        if (length > user_id_length && std::strncmp(at, USER_ID, user_id_length) == 0 &&
            parse_number(at + user_id_length, length - user_id_length, owner)) {
            return owner != 0 && owner != run_user;
        }
        at = option_end + 1;
    }
    return true; // no owner named: nobody vouches for it
}

// One line of mountinfo: "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root
// rw,errors=continue": the mount's number, its parent's, the device, the root, the mount
// point, the mount's options, optional fields up to a lone "-", then the type, the source and
// the super options. False when the line is not of that form.
bool parse_mount_line(const char* line, const char* end, std::uint64_t& id, bool& others_fuse,
                      uid_t run_user) {
    const char* at = line;
    std::size_t length = 0;
    const char* field = next_field(at, end, length);
    if (!parse_number(field, length, id)) {
        return false;
    }
    for (int fixed = 0; fixed < 5; ++fixed) { // parent, device, root, point, options
        next_field(at, end, length);
        if (length == 0) {
            return false;
        }
    }
    do {
        field = next_field(at, end, length);
    } while (length != 0 && !(length == 1 && *field == '-'));
    if (length == 0) {
        return false;
    }
    std::size_t type_length = 0;
    const char* type = next_field(at, end, type_length);
    next_field(at, end, length); // the source, which may be empty
    std::size_t options_length = 0;
    const char* options = next_field(at, end, options_length);
    if (type_length == 0 || options_length == 0) {
        return false;
    }
    others_fuse = is_others_fuse(type, type_length, options, options_length, run_user);
    return true;
}

} // namespace

int read_mount_table(std::span<const std::uint64_t> mounts, std::span<MountLine> lines,
                     const char* table) {
    for (MountLine& each : lines) {
        each = MountLine::absent;
    }
    ListReader reader;
    if (!open_list(table, MOUNT_TABLE_LIMIT, reader, true)) {
        // Only a table that is not there at all is none; one that is there and cannot be
        // opened (no handle left, say) is not read.
        return errno == ENOENT ? MOUNT_TABLE_UNOPENED : MOUNT_TABLE_UNREAD;
    }
    const uid_t run_user = ::geteuid();
    std::size_t left = mounts.size();
    bool parsed = true;
    const char* line = nullptr;
    const char* line_end = nullptr;
    while (left > 0 && next_line(reader, line, line_end)) {
        std::uint64_t id = 0;
        bool others_fuse = false;
        if (!parse_mount_line(line, line_end, id, others_fuse, run_user)) {
            parsed = false;
            break;
        }
        for (std::size_t i = 0; i < mounts.size(); ++i) {
            if (mounts[i] == id && lines[i] == MountLine::absent) {
                lines[i] = others_fuse ? MountLine::others_fuse : MountLine::safe;
                --left;
            }
        }
    }
    close_list(reader);
    if (!parsed || reader.past_limit || reader.line_passed || reader.error != 0) {
        return MOUNT_TABLE_UNREAD;
    }
    return MOUNT_TABLE_READ;
}

} // namespace newgame
