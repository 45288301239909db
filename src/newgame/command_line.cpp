#include "newgame/command_line.hpp"

#include <cstdio>
#include <string_view>

namespace newgame {

namespace {

constexpr int ANSWERED = 0;
constexpr int ANSWER_NOT_WRITTEN = 1;
constexpr int REFUSED = 2;

constexpr std::string_view USAGE =
    "usage: newgame\n"
    "       newgame --help | -h | --version\n"
    "\n"
    "Starts a new game of the 144-room treasure hunt in the current directory: deletes\n"
    "the old game's WISP*.DAT files and writes BULLETIN.WAL, PLAYER.IDX, LOCATION.DAT\n"
    "and ASCI-MAP anew. Run it in the game's directory, without arguments.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the name and version and exit\n";

constexpr std::string_view VERSION = "newgame " NEWGAME_VERSION "\n";

constexpr std::string_view REFUSAL =
    "newgame: takes no arguments; run it in the game's directory (see --help)\n";

// An answer the operator asked for: whether it reached standard output decides the status.
int answer(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return (std::fflush(stdout) == 0 && written) ? ANSWERED : ANSWER_NOT_WRITTEN;
}

} // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv) {
    if (argc <= 1) {
        return std::nullopt;
    }
    if (argc == 2) {
        const std::string_view word = argv[1];
        if (word == "--help" || word == "-h") {
            return answer(USAGE);
        }
        if (word == "--version") {
            return answer(VERSION);
        }
    }
    // A mistyped option or a directory name must never reset the game in the current one.
    std::fwrite(REFUSAL.data(), 1, REFUSAL.size(), stderr);
    return REFUSED;
}

} // namespace newgame
