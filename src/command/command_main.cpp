// newgame-command: the command interpreter that newgame starts on systems without a DOS one.
// It carries out "/C command" in the current directory; the one command it knows is DEL
// (or ERASE) with an 8.3 wildcard pattern. Its messages go to standard output for the
// operator; newgame never reads them.
//
// It is started once in every run, so it is built without the C++ runtime, whose start-up
// (an emergency pool for exceptions, and the heap set up for it) cost more than all the
// interpreter's own work: no std::string or container, nothing that can throw.
#include "command/directory.hpp"
#include "command/dos_pattern.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

using newgame::command::dos_capital;
using newgame::command::dos_pattern_fields;
using newgame::command::DosNameFields;
using newgame::command::Listing;
using newgame::command::NameList;

constexpr int COMMAND_DONE = 0;
constexpr int COMMAND_FAILED = 1;
constexpr int USAGE_ERROR = 2;

// Room for the longest message: "Access denied - " with a name of 255 bytes, and CR LF.
constexpr std::size_t MESSAGE_BYTES = 320;

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return; // nowhere left to write to
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// A name is whatever a player gave it: on the operator's terminal, a byte that is not a
// printable ASCII character could start a control sequence, so it is shown as '?'.
char shown_name_character(char c) {
    return c >= 0x20 && c <= 0x7E ? c : '?';
}

// One write for each message, straight to standard output: the few messages need no
// stream.
void say(std::string_view line, std::string_view name = {}) {
    std::array<char, MESSAGE_BYTES> message{};
    const std::size_t line_size = std::min(line.size(), message.size() - 2);
    std::copy_n(line.data(), line_size, message.data());
    const std::size_t name_size = std::min(name.size(), message.size() - 2 - line_size);
    std::transform(name.data(), name.data() + name_size, message.data() + line_size,
                   shown_name_character);
    const std::size_t size = line_size + name_size;
    message[size] = '\r';
    message[size + 1] = '\n';
    write_all(STDOUT_FILENO, {message.data(), size + 2});
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The words of a command the interpreter needs: the first three, and how many there are.
struct Words {
    std::array<std::string_view, 3> first{};
    std::size_t count = 0;
};

// Adds the words of one piece of the command text, split at blanks.
void add_words_of(std::string_view text, Words& words) {
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !is_blank(text[at])) {
            ++at;
        }
        if (at > start) {
            if (words.count < words.first.size()) {
                words.first[words.count] = std::string_view(text.data() + start, at - start);
            }
            ++words.count;
        }
    }
}

bool same_without_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (dos_capital(a[i]) != dos_capital(b[i])) {
            return false;
        }
    }
    return true;
}

int delete_all(const NameList& doomed) {
    int outcome = COMMAND_DONE;
    for (std::size_t at = 0; at < doomed.used;) {
        const char* name = doomed.bytes + at;
        const std::string_view shown = name;
        at += shown.size() + 1;
        if (!newgame::command::delete_entry(name)) {
            say("Access denied - ", shown);
            outcome = COMMAND_FAILED;
        }
    }
    return outcome;
}

int delete_matching(std::string_view pattern_text) {
    // Only the current directory is ever searched, so a path or a drive is refused.
    if (pattern_text.find_first_of("/\\:") != std::string_view::npos) {
        say("Path or drive not allowed");
        return COMMAND_FAILED;
    }
    const std::optional<DosNameFields> pattern = dos_pattern_fields(pattern_text);
    if (!pattern) {
        say("Invalid file name");
        return COMMAND_FAILED;
    }

    // Names are gathered first, so that deleting does not disturb the directory walk.
    NameList doomed;
    const Listing listed = newgame::command::collect_deletable_matches(*pattern, doomed);
    int outcome = COMMAND_FAILED;
    if (listed == Listing::unreadable) {
        say("Access denied");
    } else if (listed == Listing::out_of_memory) {
        say("Insufficient memory");
    } else if (doomed.count == 0) {
        say("File not found");
    } else {
        outcome = delete_all(doomed);
    }
    newgame::command::release_names(doomed);
    return outcome;
}

// The command is normally one argument; several count as one command line, joined by
// blanks.
int carry_out(const char* const* pieces, int piece_count) {
    Words words;
    for (int i = 0; i < piece_count; ++i) {
        add_words_of(pieces[i], words);
    }
    if (words.count == 0) {
        return COMMAND_DONE;
    }
    if (!same_without_case(words.first[0], "DEL") && !same_without_case(words.first[0], "ERASE")) {
        say("Bad command or file name");
        return COMMAND_FAILED;
    }
    if (words.count == 1) {
        say("Required parameter missing");
        return COMMAND_FAILED;
    }
    if (words.count > 2) {
        say("Too many parameters");
        return COMMAND_FAILED;
    }
    return delete_matching(words.first[1]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !same_without_case(argv[1], "/C")) {
        write_all(STDERR_FILENO, "usage: newgame-command /C command\n");
        return USAGE_ERROR;
    }
    return carry_out(argv + 2, argc - 2);
}
