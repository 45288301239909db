// newgame-command: the command interpreter that newgame starts on systems without a DOS one.
// It carries out "/C command" in the current directory; the one command it knows is DEL
// (or ERASE) with an 8.3 wildcard pattern. Its messages go to standard output for the
// operator; newgame never reads them.
#include "platform/command/directory.hpp"
#include "platform/command/dos_pattern.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using newgame::command::DirectoryEntry;
using newgame::command::dos_capital;
using newgame::command::dos_pattern_fields;
using newgame::command::dos_pattern_matches;
using newgame::command::DosNameFields;

constexpr int COMMAND_DONE = 0;
constexpr int COMMAND_FAILED = 1;
constexpr int USAGE_ERROR = 2;

void say(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\r\n", stdout);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The command text split at blanks.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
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
            words.push_back(text.substr(start, at - start));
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
    const std::optional<std::vector<DirectoryEntry>> entries =
        newgame::command::read_current_directory();
    if (!entries) {
        say("Access denied");
        return COMMAND_FAILED;
    }
    std::vector<std::string> doomed;
    for (const DirectoryEntry& entry : *entries) {
        // Files and symbolic links (the link itself) go; directories never do.
        if (entry.deletable && dos_pattern_matches(*pattern, entry.name)) {
            doomed.push_back(entry.name);
        }
    }
    if (doomed.empty()) {
        say("File not found");
        return COMMAND_FAILED;
    }
    int outcome = COMMAND_DONE;
    for (const std::string& name : doomed) {
        if (!newgame::command::delete_entry(name)) {
            say("Access denied - " + name);
            outcome = COMMAND_FAILED;
        }
    }
    return outcome;
}

int carry_out(std::string_view command_text) {
    const std::vector<std::string_view> words = words_of(command_text);
    if (words.empty()) {
        return COMMAND_DONE;
    }
    if (!same_without_case(words[0], "DEL") && !same_without_case(words[0], "ERASE")) {
        say("Bad command or file name");
        return COMMAND_FAILED;
    }
    if (words.size() == 1) {
        say("Required parameter missing");
        return COMMAND_FAILED;
    }
    if (words.size() > 2) {
        say("Too many parameters");
        return COMMAND_FAILED;
    }
    return delete_matching(words[1]);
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
    const int outcome = carry_out(command_text);
    std::fflush(stdout);
    return outcome;
}
