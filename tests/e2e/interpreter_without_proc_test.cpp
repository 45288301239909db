// Where newgame cannot see its own executable (started through a link, no /proc), it starts
// the interpreter at the path it was configured to be installed at. The test masks /proc and puts
// the built interpreter at that path in a mount namespace of its own, left again at the end, so
// nothing outside ever sees either.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "platform/linux/interpreter_path.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

const fs::path INSTALLED_INTERPRETER = newgame::INSTALLED_INTERPRETER;

// A mount namespace of the test's own for as long as it lives.
class PrivateMounts {
  public:
    PrivateMounts() {
        if (geteuid() != 0) {
            why_not_ = "needs root to mount in a namespace of its own";
            return;
        }
        original_ = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (original_ < 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_not_ = std::string("cannot make a mount namespace: ") + std::strerror(errno);
        }
    }
    ~PrivateMounts() {
        if (original_ >= 0) {
            setns(original_, CLONE_NEWNS);
            close(original_);
        }
    }
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;
    const std::string& why_not() const { return why_not_; }

  private:
    int original_ = -1;
    std::string why_not_;
};

bool lies_within(const fs::path& inner, const fs::path& outer) {
    const fs::path relative = inner.lexically_normal().lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

// Makes the built interpreter appear at the installed path: a tmpfs over the deepest
// directory of that path that exists, unless that would hide what the run itself needs.
std::string place_interpreter_at_installed_path(const std::vector<fs::path>& needed) {
    fs::path existing = INSTALLED_INTERPRETER.parent_path();
    while (!fs::exists(existing)) {
        existing = existing.parent_path();
    }
    for (const fs::path& path : needed) {
        if (lies_within(path, existing)) {
            return "a tmpfs over " + existing.string() + " would hide " + path.string();
        }
    }
    if (mount("tmpfs", existing.c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0) {
        return "cannot mount a tmpfs over " + existing.string() + ": " + std::strerror(errno);
    }
    // Folders of root's alone, whatever the builder's umask.
    for (const fs::path& part : fs::relative(INSTALLED_INTERPRETER.parent_path(), existing)) {
        existing /= part;
        make_closed_folder(existing);
    }
    fs::copy_file(newgame_command_program(), INSTALLED_INTERPRETER);
    return {};
}

TEST(InterpreterWithoutProc, InterpreterIsStartedFromItsInstalledPath) {
    if (program_from_environment("NEWGAME_PROGRAM")) {
        GTEST_SKIP()
            << "tells the interpreter beside a built newgame from the one at the installed "
               "path, which for an installed newgame are one";
    }
    ScratchDirectory game;
    const PrivateMounts mounts;
    if (!mounts.why_not().empty()) {
        GTEST_SKIP() << mounts.why_not();
    }
    const std::string why_not = place_interpreter_at_installed_path(
        {newgame_program(), game.path(), "/etc", "/lib", "/lib64", "/usr/lib", "/usr/lib64", "/bin",
         "/usr/bin", "/proc"});
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    ASSERT_EQ(mount("none", "/proc", "tmpfs", MS_RDONLY, "size=4k"), 0) << std::strerror(errno);
    ASSERT_FALSE(fs::exists("/proc/self/exe"));

    // Started by its own path, newgame finds the interpreter beside itself all the same.
    fs::remove(INSTALLED_INTERPRETER);
    write_file(game / "WISP1.DAT", "old game");
    const ProgramRun own_path =
        run_newgame({.directory = game.path(), .frozen_time = std::nullopt});
    EXPECT_EQ(own_path.exit_status, 0) << own_path.output;
    EXPECT_FALSE(fs::exists(game / "WISP1.DAT"));

    // Started through a link, it cannot tell where it is: the interpreter beside the built
    // newgame is there too, but the one at the installed path is started.
    const ScratchDirectory links;
    const fs::path link = links / "newgame";
    fs::create_symlink(newgame_program(), link);
    fs::copy_file(newgame_command_program(), INSTALLED_INTERPRETER);
    write_file(game / "WISP1.DAT", "old game");
    const ProgramRun run =
        run_newgame({.directory = game.path(), .frozen_time = std::nullopt, .program = link});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_FALSE(fs::exists(game / "WISP1.DAT"));
    EXPECT_TRUE(fs::exists(game / "ASCI-MAP"));

    // Nothing at the installed path: the run stops at the delete.
    fs::remove(INSTALLED_INTERPRETER);
    write_file(game / "WISP1.DAT", "old game");
    const ProgramRun without =
        run_newgame({.directory = game.path(), .frozen_time = std::nullopt, .program = link});
    expect_failure(without, FailureCode::illegal_function_call, "run_new_game.cpp", "");
    EXPECT_TRUE(fs::exists(game / "WISP1.DAT"));
}

} // namespace
} // namespace newgame::testing
