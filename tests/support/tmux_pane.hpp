// A real terminal for a test: one tmux server of its own (its own socket) with one pane,
// driven with send-keys and read with capture-pane, every wait bounded.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace newgame::testing {

// How long a test waits at most for what a terminal should come to show.
constexpr auto SCREEN_BOUND = std::chrono::seconds(300);

bool tmux_missing();

// Asks `done` again and again, a little apart, until it holds or `bound` has passed; gives
// its last answer.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds bound = SCREEN_BOUND);

class TmuxPane {
  public:
    // A pane of `columns` by `rows` running the shell command `command` in `directory`.
    TmuxPane(const std::filesystem::path& directory, const std::string& command, int columns = 80,
             int rows = 24);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    bool started() const { return started_; }

    // What the pane shows, line by line as tmux gives it.
    std::string screen() const;
    // The visible lines, trailing blanks and trailing blank lines left out.
    std::vector<std::string> lines() const;
    bool shows_line(const std::string& wanted) const;
    bool shows_text(const std::string& wanted) const;
    // Waits for the line; false at once where the pane shows the run ended otherwise.
    bool await_line(const std::string& wanted) const;
    // The screen once it shows `text`; what it shows after `bound` otherwise.
    std::string screen_showing(const std::string& text,
                               std::chrono::milliseconds bound = SCREEN_BOUND) const;

    // Typed as they are.
    void send_keys(const std::string& keys) const;
    // A key by its tmux name, such as Enter or C-c.
    void send_key(const std::string& key) const;
    // Presses the key, a second apart, until the screen shows the text: a key that comes
    // while the program is not yet waiting for one may rightly be dropped.
    std::string press_until_showing(const std::string& key, const std::string& text) const;

    // The terminal device of the pane.
    std::string terminal() const;
    // The lines framed, for a failure message.
    std::string dump() const;

  private:
    std::vector<std::string> tmux(std::vector<std::string> words) const;
    std::string socket_;
    bool started_ = false;
};

} // namespace newgame::testing
