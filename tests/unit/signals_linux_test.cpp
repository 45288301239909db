// The one table of the Linux signals' roles, checked against the kernel: what start-up holds
// off and what the key wait takes over must be exactly the signals that would end the
// program, and no signal may be missing from the table.
#include "platform/linux/signals_linux.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace newgame {
namespace {

// Whether the signal, at its default and not blocked, ends a process that raises it.
bool ends_a_process_by_default(int signal_number) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::signal(signal_number, SIG_DFL);
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, signal_number);
        sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
        raise(signal_number);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, WUNTRACED) != child) {
        ADD_FAILURE() << "no child for signal " << signal_number;
        return false;
    }
    if (WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

bool ends_the_program(SignalRole role) {
    return is_ending_signal(role) || role == SignalRole::raised_by_fault ||
           role == SignalRole::cannot_be_held;
}

TEST(LinuxSignals, EverySignalHasOneRoleThatTellsWhetherItEndsTheProgram) {
    std::set<int> listed;
    for (const LinuxSignal& signal : LINUX_SIGNALS) {
        EXPECT_TRUE(listed.insert(signal.number).second) << "signal " << signal.number << " twice";
        EXPECT_EQ(ends_a_process_by_default(signal.number), ends_the_program(signal.role))
            << "signal " << signal.number << " (" << strsignal(signal.number) << ")";
    }
    for (int number = 1; number <= SIGSYS; ++number) {
        EXPECT_EQ(listed.count(number), 1U) << "signal " << number << " has no role";
    }
    // Taken as a range and held off: they end the program as the held-off ones do.
    EXPECT_TRUE(ends_a_process_by_default(SIGRTMIN));
    EXPECT_TRUE(ends_a_process_by_default(SIGRTMAX));
}

} // namespace
} // namespace newgame
