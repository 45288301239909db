// newgame at a real terminal: a tmux pane, driven with send-keys and read with capture-pane.
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto POLL_BOUND = std::chrono::seconds(30);
constexpr auto POLL_STEP = std::chrono::milliseconds(10);
constexpr const char* KEY_PROMPT = "Hit any key to return to system";
constexpr const char* REPORT_START = "Illegal function call in module TORVALE  at address ";

bool tmux_missing() {
    return run_command({"tmux", "-V"}) != 0;
}

bool poll_until(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + POLL_BOUND;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(POLL_STEP)) {
        if (done()) {
            return true;
        }
    }
    return done();
}

// The shell script run in the pane: it fills the pane, waits for the file "go", runs newgame
// through the given command, tells whether the terminal settings came back unchanged and the
// exit status, then reads one line to show that the terminal echoes again.
std::string pane_script(const std::string& newgame_command) {
    return "i=0; while [ $i -lt 40 ]; do echo \"filler line $i\"; i=$((i+1)); done\n"
           "echo READY\n"
           "while [ ! -e go ]; do sleep 0.02; done\n"
           "before=$(stty -g)\n" +
           newgame_command +
           "\nstatus=$?\n"
           "after=$(stty -g)\n"
           "if [ \"$before\" = \"$after\" ]; then echo 'TERMINAL SAME'; else echo 'TERMINAL "
           "CHANGED'; fi\n"
           "echo \"EXIT=$status\"\n"
           "read line\n"
           "echo \"GOT:$line\"\n"
           "exec sleep 600\n";
}

// newgame started so that its process id lands in newgame.pid, through the launcher if any.
std::string newgame_with(const std::string& environment, const std::string& redirections,
                         const std::string& launcher = "") {
    return "sh -c 'echo $$ > newgame.pid; exec " + launcher + " env -u COMSPEC " + environment +
           " " + newgame_program().string() + " " + redirections + "'";
}

// One tmux server of its own (a socket named for this process and pane) with one pane.
class TmuxPane {
  public:
    TmuxPane(const ScratchDirectory& dir, const std::string& script) : dir_(dir.path()) {
        static int panes = 0;
        socket_ = "newgame-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes);
        write_file(dir_ / "pane.sh", script);
        started_ =
            run_command({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s",
                         "main", "-x", "100", "-y", "30", "-c", dir_.string(), "sh pane.sh"}) == 0;
    }
    ~TmuxPane() { run_command({"tmux", "-L", socket_, "kill-server"}); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    bool started() const { return started_; }

    // The visible lines of the pane, trailing blank lines left out.
    std::vector<std::string> lines() const {
        std::istringstream text(
            command_output({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "main"}));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        }
        while (!lines.empty() && lines.back().empty()) {
            lines.pop_back();
        }
        return lines;
    }

    bool shows_line(const std::string& wanted) const {
        const std::vector<std::string> now = lines();
        return std::find(now.begin(), now.end(), wanted) != now.end();
    }

    bool shows_text(const std::string& wanted) const {
        for (const std::string& line : lines()) {
            if (line.find(wanted) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    bool await_line(const std::string& wanted) const {
        return poll_until([&] { return shows_line(wanted); });
    }

    void send_keys(const std::string& keys) const {
        run_command({"tmux", "-L", socket_, "send-keys", "-t", "main", "-l", keys});
    }
    void send_control(const std::string& key) const {
        run_command({"tmux", "-L", socket_, "send-keys", "-t", "main", key});
    }
    std::string terminal() const {
        std::string name = command_output(
            {"tmux", "-L", socket_, "display-message", "-p", "-t", "main", "#{pane_tty}"});
        return name.substr(0, name.find('\n'));
    }
    void send_enter() const {
        run_command({"tmux", "-L", socket_, "send-keys", "-t", "main", "Enter"});
    }

    void go() const { write_file(dir_ / "go", ""); }

    std::string dump() const {
        std::string all;
        for (const std::string& line : lines()) {
            all += "|" + line + "\n";
        }
        return all;
    }

  private:
    fs::path dir_;
    std::string socket_;
    bool started_ = false;
};

pid_t newgame_pid(const ScratchDirectory& dir) {
    pid_t pid = 0;
    poll_until([&] {
        std::ifstream file(dir / "newgame.pid");
        return static_cast<bool>(file >> pid);
    });
    return pid;
}

// Whether the process sits in a read of its standard input: the key wait, past the pause.
bool reading_standard_input(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string first_argument;
    file >> number >> first_argument;
    return number == SYS_read && first_argument == "0x0";
}

// The key wait is seen by the system call newgame sits in, which only a process allowed to
// trace it may read: root, or any user where Yama does not restrict tracing.
bool may_see_system_calls() {
    if (access("/proc/self/syscall", R_OK) != 0) {
        return false;
    }
    if (geteuid() == 0) {
        return true;
    }
    std::ifstream scope("/proc/sys/kernel/yama/ptrace_scope");
    int level = 0;
    return !(scope >> level) || level == 0;
}
constexpr const char* NO_SYSTEM_CALLS = "cannot read another process's /proc/<pid>/syscall";

class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        if (tmux_missing()) {
            GTEST_SKIP() << "tmux is not installed; the console needs a real terminal";
        }
        write_file(dir_ / "WISP1.DAT", "old game");
    }
    std::string missing_interpreter() const { return "COMSPEC=" + (dir_ / "missing").string(); }

    ScratchDirectory dir_;
};

TEST_F(Console, FailureWaitsForAKeyPressedAfterThePrompt) {
    if (!may_see_system_calls()) {
        GTEST_SKIP() << NO_SYSTEM_CALLS;
    }
    TmuxPane pane(dir_, pane_script(newgame_with(missing_interpreter(), "")));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
    pane.send_keys("x"); // typed ahead, before newgame even starts
    ASSERT_TRUE(pane.await_line("x")) << pane.dump();
    pane.go();

    ASSERT_TRUE(pane.await_line(KEY_PROMPT)) << pane.dump();
    const std::vector<std::string> shown = pane.lines();
    ASSERT_EQ(shown.size(), 4U) << pane.dump(); // the screen was cleared first
    EXPECT_EQ(shown[0], "");
    EXPECT_EQ(shown[1].rfind(REPORT_START, 0), 0U) << shown[1];
    EXPECT_EQ(shown[1].size(), std::string(REPORT_START).size() + 9);
    EXPECT_EQ(shown[2], "");
    EXPECT_EQ(shown[3], KEY_PROMPT);

    // Past the pause and waiting: the key typed ahead has not ended the wait.
    const pid_t pid = newgame_pid(dir_);
    ASSERT_TRUE(poll_until([&] { return reading_standard_input(pid); }));
    EXPECT_FALSE(pane.shows_text("EXIT="));
    EXPECT_EQ(kill(pid, 0), 0);

    pane.send_keys("q");
    ASSERT_TRUE(pane.await_line("EXIT=5")) << pane.dump();
    const std::vector<std::string> after = pane.lines();
    ASSERT_EQ(after.size(), 6U) << pane.dump();
    EXPECT_EQ(after[3], KEY_PROMPT); // the key is not shown
    EXPECT_EQ(after[4], "TERMINAL SAME");

    pane.send_keys("abc");
    pane.send_enter();
    ASSERT_TRUE(pane.await_line("GOT:abc")) << pane.dump();
    EXPECT_EQ(pane.lines().at(6), "abc"); // echoed again
    EXPECT_EQ(read_file(dir_ / "WISP1.DAT"), "old game");
}

TEST_F(Console, SignalDuringTheWaitPutsTheTerminalBack) {
    if (!may_see_system_calls()) {
        GTEST_SKIP() << NO_SYSTEM_CALLS;
    }
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
        ScratchDirectory dir;
        TmuxPane pane(dir, pane_script(newgame_with(missing_interpreter(), "")));
        ASSERT_TRUE(pane.started());
        pane.go();
        ASSERT_TRUE(pane.await_line(KEY_PROMPT)) << pane.dump();
        const pid_t pid = newgame_pid(dir);
        ASSERT_TRUE(poll_until([&] { return reading_standard_input(pid); }));
        ASSERT_EQ(kill(pid, signal_number), 0);
        ASSERT_TRUE(pane.await_line("EXIT=" + std::to_string(128 + signal_number)))
            << signal_number << "\n"
            << pane.dump();
        EXPECT_TRUE(pane.shows_line("TERMINAL SAME")) << signal_number << "\n" << pane.dump();
    }
}

TEST_F(Console, RunClearsTheScreenWhereverStandardOutputGoes) {
    // In a session of its own newgame has no controlling terminal: the terminal on standard
    // output is the screen.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"", "> out.txt"}, {"setsid -w", ""}};
    for (const auto& [launcher, redirection] : cases) {
        ScratchDirectory dir;
        write_file(dir / "WISP1.DAT", "old game");
        TmuxPane pane(dir, pane_script(newgame_with("", redirection, launcher)));
        ASSERT_TRUE(pane.started());
        ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
        pane.go();
        ASSERT_TRUE(pane.await_line("EXIT=0")) << launcher << redirection << "\n" << pane.dump();
        EXPECT_EQ(pane.lines(), (std::vector<std::string>{"TERMINAL SAME", "EXIT=0"}))
            << launcher << redirection << "\n"
            << pane.dump();
        EXPECT_FALSE(fs::exists(dir / "WISP1.DAT"));
        if (*redirection != '\0') {
            EXPECT_EQ(read_file(dir / "out.txt"), "");
        }
    }
}

TEST_F(Console, RedirectedHandleMeansNoPrompt) {
    {
        TmuxPane pane(dir_, pane_script(newgame_with(missing_interpreter(), "< /dev/null")));
        ASSERT_TRUE(pane.started());
        pane.go();
        ASSERT_TRUE(pane.await_line("EXIT=5")) << pane.dump();
        const std::vector<std::string> shown = pane.lines();
        ASSERT_EQ(shown.size(), 4U) << pane.dump();
        EXPECT_EQ(shown[0], "");
        EXPECT_EQ(shown[1].rfind(REPORT_START, 0), 0U) << shown[1];
        EXPECT_EQ(shown[2], "TERMINAL SAME");
    }
    {
        ScratchDirectory dir;
        TmuxPane pane(dir, pane_script(newgame_with(missing_interpreter(), "> out.txt")));
        ASSERT_TRUE(pane.started());
        pane.go();
        ASSERT_TRUE(pane.await_line("EXIT=5")) << pane.dump();
        EXPECT_EQ(pane.lines(), (std::vector<std::string>{"TERMINAL SAME", "EXIT=5"}))
            << pane.dump();
        const std::string report = read_file(dir / "out.txt");
        EXPECT_EQ(report.substr(0, 2 + std::string(REPORT_START).size()),
                  std::string("\r\n") + REPORT_START);
        EXPECT_EQ(report.size(), 65U);
    }
}

// The pane's terminal settings as stty shows them.
std::string pane_settings(const TmuxPane& pane) {
    return command_output({"stty", "-a", "-F", pane.terminal()});
}

bool stopped(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    const std::size_t end_of_name = line.rfind(") ");
    return end_of_name != std::string::npos && line.substr(end_of_name + 2, 1) == "T";
}

TEST_F(Console, CtrlZAtTheWaitGivesTheTerminalBackUntilTheProgramGoesOn) {
    if (!may_see_system_calls()) {
        GTEST_SKIP() << NO_SYSTEM_CALLS;
    }
    // With job control the shell takes the terminal back when newgame stops, and fg gives
    // it to newgame again.
    const std::string script = "set -m\necho READY\nwhile [ ! -e go ]; do sleep 0.02; done\n" +
                               newgame_with(missing_interpreter(), "") +
                               "\necho \"STOPPED=$?\"\n"
                               "while [ ! -e resume ]; do sleep 0.02; done\n"
                               "fg > /dev/null\necho \"EXIT=$?\"\nexec sleep 600\n";
    TmuxPane pane(dir_, script);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
    pane.go();
    ASSERT_TRUE(pane.await_line(KEY_PROMPT)) << pane.dump();
    const pid_t pid = newgame_pid(dir_);
    ASSERT_TRUE(poll_until([&] { return reading_standard_input(pid); }));
    ASSERT_NE(pane_settings(pane).find("-icanon"), std::string::npos);

    pane.send_control("C-z");
    ASSERT_TRUE(pane.await_line("STOPPED=148")) << pane.dump();
    EXPECT_TRUE(stopped(pid));
    EXPECT_NE(pane_settings(pane).find(" icanon"), std::string::npos) << pane_settings(pane);

    write_file(dir_ / "resume", "");
    // Raw again: one key without Enter ends the wait, and it is not shown.
    ASSERT_TRUE(poll_until([&] {
        return !stopped(pid) && pane_settings(pane).find("-icanon") != std::string::npos;
    })) << pane_settings(pane);
    pane.send_keys("q");
    ASSERT_TRUE(pane.await_line("EXIT=5")) << pane.dump();
    EXPECT_FALSE(pane.shows_line("q")) << pane.dump();
}

TEST_F(Console, NonBlockingStandardInputStillWaitsForOneKey) {
    if (!may_see_system_calls() || run_command({"perl", "-e", "use Fcntl; exit 0"}) != 0) {
        GTEST_SKIP() << NO_SYSTEM_CALLS << ", or no perl to set the mode";
    }
    // An earlier program left the terminal's input in non-blocking mode.
    const std::string nonblocking =
        "perl -e \"use Fcntl; fcntl(STDIN, F_SETFL, O_NONBLOCK) or die; exec @ARGV\"";
    const std::string script = "echo READY\nwhile [ ! -e go ]; do sleep 0.02; done\n" +
                               newgame_with(missing_interpreter(), "", nonblocking) +
                               "\necho \"EXIT=$?\"\nexec sleep 600\n";
    TmuxPane pane(dir_, script);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
    pane.go();
    ASSERT_TRUE(pane.await_line(KEY_PROMPT)) << pane.dump();
    const pid_t pid = newgame_pid(dir_);
    // Waiting, not gone: it sits in poll or read until a key comes.
    ASSERT_TRUE(poll_until([&] {
        std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
        long number = -1;
        return file >> number && (number == SYS_poll || number == SYS_ppoll || number == SYS_read);
    }));
    EXPECT_FALSE(pane.shows_text("EXIT="));
    pane.send_keys("q");
    ASSERT_TRUE(pane.await_line("EXIT=5")) << pane.dump();
}

} // namespace
} // namespace newgame::testing
