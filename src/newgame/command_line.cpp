#include "newgame/command_line.hpp"

#include "platform/standard_streams.hpp"

#include <array>
#include <string_view>

namespace newgame {

namespace {

constexpr int ANSWERED = 0;
constexpr int ANSWER_NOT_WRITTEN = 1;
constexpr int REFUSED = 2;

constexpr std::string_view USAGE =
    "Usage: newgame\n"
    "       newgame --help | -h | --version\n"
    "\n"
    "Starts a new game of the 144-room treasure hunt in the current directory: deletes\n"
    "the old game's WISP*.DAT files and writes BULLETIN.WAL, PLAYER.IDX, LOCATION.DAT\n"
    "and ASCI-MAP anew. Run it in the game's directory, without arguments.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the name and version and exit\n";

constexpr std::string_view VERSION = "newgame " NEWGAME_VERSION "\n";

constexpr std::string_view TRY_HELP = "Try 'newgame --help' for more information.\n";

bool is_answered_option(std::string_view word) {
    return word == "--help" || word == "-h" || word == "--version";
}

// Standard error is the last place to report to: what cannot be written there is lost.
void write_error_text(std::string_view text) {
    static_cast<void>(write_to_stream(StandardStream::error, text));
}

// The argument as the operator typed it, except that a byte outside printable ASCII is
// shown as '?': a name in a script's variable must not reach the terminal as a control
// sequence. Written in pieces, so that an argument of any length needs no memory.
void write_shown_argument(std::string_view argument) {
    std::array<char, 128> piece{};
    std::size_t length = 0;
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        piece[length++] = (byte >= 0x20 && byte <= 0x7E) ? c : '?';
        if (length == piece.size()) {
            write_error_text({piece.data(), length});
            length = 0;
        }
    }
    write_error_text({piece.data(), length});
}

int refuse(std::string_view why, std::string_view argument) {
    write_error_text("newgame: ");
    write_error_text(why);
    write_error_text(" '");
    write_shown_argument(argument);
    write_error_text("'\n");
    write_error_text(TRY_HELP);
    return REFUSED;
}

// An answer the operator asked for: whether it reached standard output decides the status,
// and an answer that could not be written says why on standard error.
int answer(std::string_view text) {
    const StreamWrite written = write_to_stream(StandardStream::output, text);
    if (written.written) {
        return ANSWERED;
    }
    write_error_text("newgame: write error");
    if (written.why != nullptr) {
        write_error_text(": ");
        write_error_text(written.why);
    }
    write_error_text("\n");
    return ANSWER_NOT_WRITTEN;
}

} // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv) {
    if (argc <= 1) {
        return std::nullopt;
    }
    // A mistyped option or a directory name must never reset the game in the current one:
    // the first word that is not an option refuses the whole line, and so does any word
    // after an option, which is taken only alone.
    const std::string_view first = argv[1];
    if (!is_answered_option(first)) {
        return refuse("unrecognized argument", first);
    }
    if (argc > 2) {
        return refuse("extra argument", argv[2]);
    }
    return answer(first == "--version" ? VERSION : USAGE);
}

} // namespace newgame
