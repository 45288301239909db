// newgame-command: the command interpreter that newgame starts on systems without a DOS one.
// It carries out "/C command" in the current directory; the one command it knows is DEL
// (or ERASE) with an 8.3 wildcard pattern. Its messages go to standard output for the
// operator; newgame never reads them.
#include "platform/command/directory.hpp"
#include "platform/command/dos_pattern.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using newgame::command::dos_capital;
using newgame::command::dos_pattern_fields;
using newgame::command::dos_pattern_matches;
using newgame::command::DosNameFields;

constexpr int COMMAND_DONE = 0;
constexpr int COMMAND_FAILED = 1;
constexpr int USAGE_ERROR = 2;

// Room for the longest message: "Access denied - " with a name of 255 bytes, and CR LF.
constexpr std::size_t MESSAGE_BYTES = 320;

// One write for each message, straight to standard output: a stream would look at the
// output first and set up a buffer, which the few messages do not need.
void say(std::string_view line) {
    std::array<char, MESSAGE_BYTES> message{};
    const std::size_t size = std::min(line.size(), message.size() - 2);
    std::copy_n(line.data(), size, message.data());
    message[size] = '\r';
    message[size + 1] = '\n';
    std::string_view left(message.data(), size + 2);
    while (!left.empty()) {
        const ssize_t put = write(STDOUT_FILENO, left.data(), left.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return; // nowhere left to write to
        }
        left.remove_prefix(static_cast<std::size_t>(put));
    }
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The words of a command the interpreter needs: the first three, and how many there are.
struct Words {
    std::array<std::string_view, 3> first{};
    std::size_t count = 0;
};

// The command text split at blanks.
Words words_of(std::string_view text) {
    Words words;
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
                words.first[words.count] = text.substr(start, at - start);
            }
            ++words.count;
        }
    }
    return words;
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
    const std::optional<std::vector<std::string>> doomed =
        newgame::command::deletable_matches(*pattern);
    if (!doomed) {
        say("Access denied");
        return COMMAND_FAILED;
    }
    if (doomed->empty()) {
        say("File not found");
        return COMMAND_FAILED;
    }
    int outcome = COMMAND_DONE;
    for (const std::string& name : *doomed) {
        if (!newgame::command::delete_entry(name)) {
            say("Access denied - " + name);
            outcome = COMMAND_FAILED;
        }
    }
    return outcome;
}

int carry_out(std::string_view command_text) {
    const Words words = words_of(command_text);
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
        std::fputs("usage: newgame-command /C command\n", stderr);
        return USAGE_ERROR;
    }
    // The command is normally one argument; several are joined as one command line.
    std::string command_text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) {
            command_text += ' ';
        }
        command_text += argv[i];
    }
    return carry_out(command_text);
}
