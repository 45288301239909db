#include "tmux_pane.hpp"

#include "program_run.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace newgame::testing {

namespace {
constexpr auto POLL_STEP = std::chrono::milliseconds(20);
} // namespace

bool tmux_missing() {
    return run_command({"tmux", "-V"}) != 0;
}

// The bound limits when a new attempt may start; it does not interrupt a slow `done`. The call
// after the loop catches a condition that came true during the last sleep, and still asks once
// when the bound is zero.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    for (auto end = std::chrono::steady_clock::now() + bound;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(POLL_STEP)) {
        if (done()) {
            return true;
        }
    }
    return done();
}

TmuxPane::TmuxPane(const std::filesystem::path& directory, const std::string& command, int columns,
                   int rows) {
    static int panes = 0;
    // Process id and counter together keep sockets apart between test processes and between panes
    // of one process: the second pane of process 4711 gets newgame-test-4711-2.
    socket_ = "newgame-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes);
    // The empty configuration file keeps a user's own tmux settings from changing the pane.
    started_ = run_command(tmux({"-f", "/dev/null", "new-session", "-d", "-s", "main", "-x",
                                 std::to_string(columns), "-y", std::to_string(rows), "-c",
                                 directory.string(), command})) == 0;
}

TmuxPane::~TmuxPane() {
    run_command(tmux({"kill-server"}));
    // The server leaves its socket behind; the tests' own tmux folder would fill with them.
    const char* folder = std::getenv("TMUX_TMPDIR");
    const std::filesystem::path socket =
        std::filesystem::path(folder != nullptr && *folder != '\0' ? folder : "/tmp") /
        ("tmux-" + std::to_string(geteuid())) / socket_;
    std::error_code ignored;
    std::filesystem::remove(socket, ignored);
}

std::vector<std::string> TmuxPane::tmux(std::vector<std::string> words) const {
    // tmux starts a pane's command through the user's shell, and a system user such as
    // nobody has none (nologin): the pane would end at once.
    words.insert(words.begin(), {"env", "SHELL=/bin/sh", "tmux", "-L", socket_});
    return words;
}

std::string TmuxPane::screen() const {
    return command_output(tmux({"capture-pane", "-p", "-t", "main"}));
}

std::vector<std::string> TmuxPane::lines() const {
    std::istringstream text(screen());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        // On a blank line the search gives npos, and adding 1 wraps it to 0, so the line becomes
        // empty; "ab  " gives 1 + 1 = 2 and keeps "ab".
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

bool TmuxPane::shows_line(const std::string& wanted) const {
    const std::vector<std::string> now = lines();
    return std::find(now.begin(), now.end(), wanted) != now.end();
}

bool TmuxPane::shows_text(const std::string& wanted) const {
    return screen().find(wanted) != std::string::npos;
}

// A wait for a line ends at once when the pane shows that the run ended otherwise: another
// line of the same "NAME=" (EXIT=75 where EXIT=0 was awaited), or newgame's key prompt that
// was not on the screen when the wait began (a failure at the console, which waits for a key
// that the test would never press). The test then fails at once, not at its time limit.
bool TmuxPane::await_line(const std::string& wanted) const {
    constexpr const char* KEY_PROMPT = "Hit any key to return to system";
    const std::size_t equals = wanted.find('=');
    const std::string name = equals == std::string::npos ? "" : wanted.substr(0, equals + 1);
    const bool prompt_at_start = shows_line(KEY_PROMPT);
    bool found = false;
    poll_until([&] {
        const std::vector<std::string> now = lines();
        bool ended_otherwise = false;
        for (const std::string& line : now) {
            if (line == wanted) {
                found = true;
                return true;
            }
            ended_otherwise = ended_otherwise || (!name.empty() && line.rfind(name, 0) == 0) ||
                              (!prompt_at_start && line == KEY_PROMPT);
        }
        return ended_otherwise;
    });
    return found;
}

std::string TmuxPane::screen_showing(const std::string& text,
                                     std::chrono::milliseconds bound) const {
    std::string shown;
    poll_until(
        [&] {
            shown = screen();
            return shown.find(text) != std::string::npos;
        },
        bound);
    return shown;
}

void TmuxPane::send_keys(const std::string& keys) const {
    // With -l tmux types the words literally, so "Enter" arrives as five letters, not as the key.
    run_command(tmux({"send-keys", "-t", "main", "-l", keys}));
}

void TmuxPane::send_key(const std::string& key) const {
    run_command(tmux({"send-keys", "-t", "main", key}));
}

std::string TmuxPane::press_until_showing(const std::string& key, const std::string& text) const {
    // Looking first means no key is sent when the text is already there.
    std::string shown = screen();
    for (auto end = std::chrono::steady_clock::now() + SCREEN_BOUND;
         shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < end;) {
        send_key(key);
        shown = screen_showing(text, std::chrono::seconds(1));
    }
    return shown;
}

std::string TmuxPane::terminal() const {
    const std::string name =
        command_output(tmux({"display-message", "-p", "-t", "main", "#{pane_tty}"}));
    return name.substr(0, name.find('\n'));
}

std::string TmuxPane::dump() const {
    std::string all;
    for (const std::string& line : lines()) {
        all += "|" + line + "\n";
    }
    return all;
}

} // namespace newgame::testing
