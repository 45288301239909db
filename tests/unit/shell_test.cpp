/*
 * Checks how the command interpreter is found, started and waited for on Linux.
 * comspec_from_environment picks the COMSPEC entry, choose_interpreter settles which interpreter
 * is used, and run_shell_command passes it the text after /C or ends the program with a report.
 * The tests use small scripts in scratch directories, so what was started can be read from the
 * files left behind, and they run failures that end the program in a child process.
 */
#include "platform/shell.hpp"

#include "file_helpers.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace newgame {
namespace {

using newgame::testing::read_file;
using newgame::testing::ScratchDirectory;
using newgame::testing::write_file;

TEST(ComspecLookup, FirstEntryWrittenExactlyInCapitalsWins) {
    struct Case {
        std::vector<const char*> entries;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {{"PATH=/bin", "COMSPEC=/first", "COMSPEC=/second"}, "/first"},
        {{"comspec=/lower", "Comspec=/mixed", "COMSPEC=/upper"}, "/upper"},
        {{"comspec=/lower"}, std::nullopt},
        {{" COMSPEC=/blank", "COMSPECX=/longer", "COMSPEC"}, std::nullopt},
        {{"COMSPEC="}, ""},
        {{"COMSPEC==/x"}, "=/x"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<const char*> environment = c.entries;
        // The lookup gets no count, so the null pointer marks the end of the list.
        environment.push_back(nullptr);
        const char* found = comspec_from_environment(environment.data());
        // Null means no entry and an empty string means an entry with nothing after the equals
        // sign; the optional keeps the two apart and avoids building a string from null.
        EXPECT_EQ(found == nullptr ? std::nullopt : std::optional<std::string>(found), c.found)
            << (c.entries.empty() ? "(empty)" : c.entries.front());
    }
    EXPECT_EQ(comspec_from_environment(nullptr), nullptr);
}

// An interpreter that notes how it was started, for the tests to read.
class RecordingInterpreter : public ::testing::Test {
  protected:
    // The order matters: the script has to be there and executable, and COMSPEC has to name it,
    // before choose_interpreter makes the choice that the tests run with.
    void SetUp() override {
        // printf repeats its format for each argument, so the record holds the argument count and
        // then every argument, each closed by a bar.
        write_file(script_,
                   "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record_.string() + "'\nexit 9\n");
        ASSERT_EQ(chmod(script_.c_str(), 0755), 0);
        ASSERT_EQ(setenv("COMSPEC", script_.c_str(), 1), 0);
        choose_interpreter();
        ASSERT_TRUE(chosen_interpreter().accepted);
    }
    void TearDown() override { unsetenv("COMSPEC"); }

    // Declared first because members are initialised in order of declaration and both paths below
    // are built from it.
    ScratchDirectory dir_;
    std::filesystem::path script_ = dir_ / "interpreter.sh";
    std::filesystem::path record_ = dir_ / "started-with";
};

TEST_F(RecordingInterpreter, TextOf124CharactersIsOneArgumentAfterTheSwitch) {
    // 4 + 116 + 1 + 3 makes 124, the longest text accepted. The blanks inside would show up as
    // further arguments if the text were split.
    const std::string text = "DEL " + std::string(116, 'X') + " " + std::string(3, 'Y');
    ASSERT_EQ(text.size(), 124U);
    run_shell_command(text); // returns although the interpreter ended with status 9
    EXPECT_EQ(read_file(record_), "2|/C|" + text + "|");
}

TEST_F(RecordingInterpreter, TextOf125CharactersStartsNothing) {
    const std::string text(125, 'X');
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the report, where the death test sees it
            run_shell_command(text);
        },
        ::testing::ExitedWithCode(5), "\r\nIllegal function call in module TORVALE ");
    // The child shares the scratch directory, so a script started there would have left its record
    // here.
    EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST(InterpreterStart, OnlyWhetherItCouldBeStartedCounts) {
    ScratchDirectory dir;
    write_file(dir / "not-executable", "#!/bin/sh\n");
    ASSERT_EQ(chmod((dir / "not-executable").c_str(), 0644), 0);
    // The system refuses such a file with ENOEXEC. Functions like execvp would then hand it to
    // /bin/sh, which must not count as a start here.
    write_file(dir / "no-program", "DEL WISP*.DAT\r\n"); // executable, but nothing to run
    ASSERT_EQ(chmod((dir / "no-program").c_str(), 0755), 0);
    std::filesystem::create_directory(dir / "a-directory");
    write_file(dir / "failing", "#!/bin/sh\nexit 3\n");
    ASSERT_EQ(chmod((dir / "failing").c_str(), 0755), 0);

    const std::pair<std::string, InterpreterStart> cases[] = {
        {(dir / "missing").string(), InterpreterStart::cannot_start},
        {(dir / "not-executable").string(), InterpreterStart::cannot_start},
        {(dir / "no-program").string(), InterpreterStart::cannot_start},
        {(dir / "a-directory").string(), InterpreterStart::cannot_start},
        {"", InterpreterStart::cannot_start},
        {(dir / "failing").string(), InterpreterStart::started},
    };
    for (const auto& [comspec, expected] : cases) {
        // Filled by hand, so choose_interpreter has no say over these paths. The rest of path is
        // zero, and copy adds no terminator, hence the check that the text is shorter than the
        // array.
        ChosenInterpreter interpreter{.accepted = true, .shipped = false};
        ASSERT_LT(comspec.size(), sizeof interpreter.path);
        comspec.copy(interpreter.path, comspec.size());
        EXPECT_EQ(start_interpreter_and_wait(interpreter, "DEL NOTHING.DAT"), expected) << comspec;
    }
}

// Leaves room for a few small allocations, none for the start of another program.
void leave_almost_no_address_space() {
    // The first number in statm is the size of the whole address space in pages; the limit is set
    // 16 KiB above it. It binds the calling process for good, so this belongs in the child of a
    // death test.
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 16 * 1024;
    const rlimit tight{limit, limit};
    setrlimit(RLIMIT_AS, &tight);
}

TEST(InterpreterStart, NoMemoryToStartItIsOutOfMemory) {
    // A program that exists, chosen before memory is cut, so that only the lack of memory can stop
    // the start.
    ASSERT_EQ(setenv("COMSPEC", "/bin/true", 1), 0);
    choose_interpreter();
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            leave_almost_no_address_space();
            run_shell_command("DEL WISP*.DAT");
        },
        ::testing::ExitedWithCode(7), "\r\nOut of memory in module TORVALE ");
    unsetenv("COMSPEC");
}

} // namespace
} // namespace newgame
