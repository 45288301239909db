// What the tests of newgame.exe under Wine share: Wine's names for this machine's paths,
// its cmd.exe, the programs that hold something in a game directory, and a console of the
// operator's own. They run only when the tests are pointed at the .exe (NEWGAME_LAUNCHER and
// the programs named by the environment).
#pragma once

#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "old_game.hpp"
#include "program_run.hpp"
#include "tmux_pane.hpp"

#include "platform/failure.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {

namespace fs = std::filesystem;

constexpr const char* WINDOWS_INTERPRETER = R"(COMSPEC=C:\windows\system32\cmd.exe)";
using C = FailureCode;
// What the shell says after a run that could not start the interpreter.
inline const std::string EXIT_ILLEGAL =
    "EXIT=" + std::to_string(static_cast<int>(C::illegal_function_call));

// The name under which Wine's programs see a path of this machine.
inline std::string windows_path(const fs::path& path) {
    std::string name = "Z:" + path.string();
    for (char& c : name) {
        c = c == '/' ? '\\' : c;
    }
    return name;
}

// Wine's own cmd.exe, to copy elsewhere.
inline fs::path wine_cmd_exe() {
    const char* prefix = std::getenv("WINEPREFIX");
    return fs::path(prefix != nullptr ? prefix : "") / "drive_c/windows/system32/cmd.exe";
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Runs a line of Wine's cmd.exe and gives what it printed.
inline std::string wine_cmd_output(const std::string& line) {
    std::vector<std::string> words = program_launcher();
    words.insert(words.end(), {wine_cmd_exe().string(), "/C", line});
    return command_output(words);
}

#define REQUIRE_WINDOWS_PROGRAM()                                                                  \
    if (!runs_under_launcher()) {                                                                  \
        GTEST_SKIP() << "the tests run the native program, not newgame.exe under a launcher";      \
    }

// Another Windows program holds something in the directory (the share holder: a file open
// that others may only read; the turn holder: the runs' turn) until its standard input ends.
class HeldFile {
  public:
    HeldFile(const fs::path& directory, const fs::path& holder,
             const std::vector<std::string>& arguments) {
        int to_holder[2];
        int from_holder[2];
        if (pipe2(to_holder, O_CLOEXEC) != 0 || pipe2(from_holder, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        std::vector<std::string> words = program_launcher();
        words.push_back(holder.string());
        words.insert(words.end(), arguments.begin(), arguments.end());
        pid_ = spawn(words, [&] {
            dup2(to_holder[0], STDIN_FILENO);
            dup2(from_holder[1], STDOUT_FILENO);
            if (chdir(directory.c_str()) != 0) {
                _exit(126);
            }
        });
        close(to_holder[0]);
        close(from_holder[1]);
        input_ = to_holder[1];
        std::string said;
        char byte = 0;
        while (said.find('\n') == std::string::npos && read(from_holder[0], &byte, 1) == 1) {
            said += byte;
        }
        close(from_holder[0]);
        held_ = said == "held\n";
    }
    ~HeldFile() {
        close(input_);
        wait_for(pid_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return held_; }

  private:
    int pid_ = -1;
    int input_ = -1;
    bool held_ = false;
};

// A terminal of its own in tmux, for what the operator sees on the console.
inline TmuxPane operator_terminal() {
    return TmuxPane(fs::temp_directory_path(), "sh");
}

} // namespace newgame::testing
