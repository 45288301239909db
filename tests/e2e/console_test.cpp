// newgame at a real terminal: a tmux pane, driven with send-keys and read with capture-pane.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "mounts.hpp"
#include "program_run.hpp"
#include "tmux_pane.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* KEY_PROMPT = "Hit any key to return to system";
using C = FailureCode;
// What the pane's shell says after a run that could not start the interpreter.
const std::string EXIT_ILLEGAL =
    "EXIT=" + std::to_string(static_cast<int>(C::illegal_function_call));

// The report as the pane shows it from its first line on: the blank line, then the report's
// own line, their line ends taken by the terminal.
void expect_report_on_screen(const std::vector<std::string>& shown) {
    ASSERT_GE(shown.size(), 2U);
    expect_failure(ProgramRun{.exit_status = static_cast<int>(C::illegal_function_call),
                              .output = shown[0] + "\r\n" + shown[1] + "\r\n",
                              .errors = ""},
                   C::illegal_function_call, "run_new_game.cpp", "");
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

// The pane runs the script from the test's directory; the file "go" lets the script go on.
TmuxPane pane_running(const ScratchDirectory& dir, const std::string& script) {
    write_file(dir / "pane.sh", script);
    return TmuxPane(dir.path(), "sh pane.sh", 100, 30);
}
void go(const ScratchDirectory& dir) {
    write_file(dir / "go", "");
}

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
    TmuxPane pane = pane_running(dir_, pane_script(newgame_with(missing_interpreter(), "")));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
    pane.send_keys("x"); // typed ahead, before newgame even starts
    ASSERT_TRUE(pane.await_line("x")) << pane.dump();
    go(dir_);

    ASSERT_TRUE(pane.await_line(KEY_PROMPT)) << pane.dump();
    const std::vector<std::string> shown = pane.lines();
    ASSERT_EQ(shown.size(), 4U) << pane.dump(); // the screen was cleared first
    expect_report_on_screen(shown);
    EXPECT_EQ(shown[2], "");
    EXPECT_EQ(shown[3], KEY_PROMPT);

    // Past the pause and waiting: the key typed ahead has not ended the wait.
    const pid_t pid = newgame_pid(dir_);
    ASSERT_TRUE(poll_until([&] { return reading_standard_input(pid); }));
    EXPECT_FALSE(pane.shows_text("EXIT="));
    EXPECT_EQ(kill(pid, 0), 0);
    // The failed run gave up its turn before the wait: another run of the operator's, in
    // another directory, makes its whole game meanwhile instead of waiting for the key.
    const ScratchDirectory other;
    const ProgramRun meanwhile = run_newgame({.directory = other.path()});
    EXPECT_EQ(meanwhile.exit_status, 0) << meanwhile.output;
    EXPECT_TRUE(fs::exists(other / "ASCI-MAP"));

    pane.send_keys("q");
    ASSERT_TRUE(pane.await_line(EXIT_ILLEGAL)) << pane.dump();
    const std::vector<std::string> after = pane.lines();
    ASSERT_EQ(after.size(), 6U) << pane.dump();
    EXPECT_EQ(after[3], KEY_PROMPT); // the key is not shown
    EXPECT_EQ(after[4], "TERMINAL SAME");

    pane.send_keys("abc");
    pane.send_key("Enter");
    ASSERT_TRUE(pane.await_line("GOT:abc")) << pane.dump();
    EXPECT_EQ(pane.lines().at(6), "abc"); // echoed again
    EXPECT_EQ(read_file(dir_ / "WISP1.DAT"), "old game");
}

// Every signal that ends the program by default and can be caught, the real-time ones at
// both ends of their range included.
TEST_F(Console, SignalDuringTheWaitPutsTheTerminalBack) {
    if (!may_see_system_calls()) {
        GTEST_SKIP() << NO_SYSTEM_CALLS;
    }
    for (const int signal_number :
         {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN, SIGRTMAX}) {
        ScratchDirectory dir;
        TmuxPane pane = pane_running(dir, pane_script(newgame_with(missing_interpreter(), "")));
        ASSERT_TRUE(pane.started());
        go(dir);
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
        TmuxPane pane = pane_running(dir, pane_script(newgame_with("", redirection, launcher)));
        ASSERT_TRUE(pane.started());
        ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
        go(dir);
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
        TmuxPane pane =
            pane_running(dir_, pane_script(newgame_with(missing_interpreter(), "< /dev/null")));
        ASSERT_TRUE(pane.started());
        go(dir_);
        ASSERT_TRUE(pane.await_line(EXIT_ILLEGAL)) << pane.dump();
        const std::vector<std::string> shown = pane.lines();
        ASSERT_EQ(shown.size(), 4U) << pane.dump();
        expect_report_on_screen(shown);
        EXPECT_EQ(shown[2], "TERMINAL SAME");
    }
    {
        ScratchDirectory dir;
        TmuxPane pane =
            pane_running(dir, pane_script(newgame_with(missing_interpreter(), "> out.txt")));
        ASSERT_TRUE(pane.started());
        go(dir);
        ASSERT_TRUE(pane.await_line(EXIT_ILLEGAL)) << pane.dump();
        EXPECT_EQ(pane.lines(), (std::vector<std::string>{"TERMINAL SAME", EXIT_ILLEGAL}))
            << pane.dump();
        const std::string report = read_file(dir / "out.txt");
        expect_failure(ProgramRun{.exit_status = static_cast<int>(C::illegal_function_call),
                                  .output = report,
                                  .errors = ""},
                       C::illegal_function_call, "run_new_game.cpp", "");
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
    TmuxPane pane = pane_running(dir_, script);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
    go(dir_);
    ASSERT_TRUE(pane.await_line(KEY_PROMPT)) << pane.dump();
    const pid_t pid = newgame_pid(dir_);
    ASSERT_TRUE(poll_until([&] { return reading_standard_input(pid); }));
    ASSERT_NE(pane_settings(pane).find("-icanon"), std::string::npos);

    pane.send_key("C-z");
    ASSERT_TRUE(pane.await_line("STOPPED=148")) << pane.dump();
    EXPECT_TRUE(stopped(pid));
    EXPECT_NE(pane_settings(pane).find(" icanon"), std::string::npos) << pane_settings(pane);

    write_file(dir_ / "resume", "");
    // Raw again: one key without Enter ends the wait, and it is not shown.
    ASSERT_TRUE(poll_until([&] {
        return !stopped(pid) && pane_settings(pane).find("-icanon") != std::string::npos;
    })) << pane_settings(pane);
    pane.send_keys("q");
    ASSERT_TRUE(pane.await_line(EXIT_ILLEGAL)) << pane.dump();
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
    TmuxPane pane = pane_running(dir_, script);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.await_line("READY")) << pane.dump();
    go(dir_);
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
    ASSERT_TRUE(pane.await_line(EXIT_ILLEGAL)) << pane.dump();
}

// A run that another run of the operator's holds up for the whole wait stops before step 1:
// the screen is not cleared, and the report is the full one, with the key wait.
// Root's turn is in /run, a normal user's in its own runtime folder (the test process's own).
TEST_F(Console, RunRefusedItsTurnReportsAndWaitsForAKey) {
    const OperatorsTurnPlace turn_place;
    if (!turn_place.ready()) {
        GTEST_SKIP() << turn_place.why_not();
    }
    const std::string runs_lock = turn_place.lock().string();
    write_file(runs_lock, "");
    // The pane's shell holds the turn; newgame opens the lock file afresh and must wait.
    TmuxPane pane = pane_running(
        dir_, pane_script("exec 9<'" + runs_lock + "' && flock -x 9 && " + newgame_with("", "")));
    ASSERT_TRUE(pane.started());
    go(dir_);
    ASSERT_TRUE(pane.await_line(KEY_PROMPT)) << pane.dump();
    const std::vector<std::string> shown = pane.lines();
    ASSERT_GE(shown.size(), 5U) << pane.dump();
    EXPECT_EQ(shown[shown.size() - 5], "READY") << pane.dump(); // not cleared
    EXPECT_EQ(shown[shown.size() - 4], "");
    expect_failure(ProgramRun{.exit_status = static_cast<int>(C::permission_denied),
                              .output = "\r\n" + shown[shown.size() - 3] + "\r\n",
                              .errors = ""},
                   C::permission_denied, "startup.cpp", "");
    EXPECT_EQ(shown[shown.size() - 2], "");
    // A key during the pause is rightly dropped: pressed until the wait takes one.
    const std::string exit_line = "EXIT=" + std::to_string(static_cast<int>(C::permission_denied));
    pane.press_until_showing("q", exit_line);
    ASSERT_TRUE(pane.shows_line(exit_line)) << pane.dump();
    EXPECT_TRUE(pane.shows_line("TERMINAL SAME")) << pane.dump();
    EXPECT_EQ(read_file(dir_ / "WISP1.DAT"), "old game");
}

} // namespace
} // namespace newgame::testing
