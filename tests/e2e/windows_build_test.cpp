// newgame.exe under Wine: the same files as the Linux build, the system's own command
// interpreter, and another program's sharing claim on the world file. These run only when
// the tests are pointed at the .exe (NEWGAME_LAUNCHER and the programs named below).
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
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* WINDOWS_INTERPRETER = R"(COMSPEC=C:\windows\system32\cmd.exe)";
using C = FailureCode;
// What the shell says after a run that could not start the interpreter.
const std::string EXIT_ILLEGAL =
    "EXIT=" + std::to_string(static_cast<int>(C::illegal_function_call));

// The name under which Wine's programs see a path of this machine: on drive C: what lies in
// the prefix's drive_c, on Z: anything else.
std::string windows_path(const fs::path& path) {
    const char* prefix = std::getenv("WINEPREFIX");
    const std::string drive_c = (fs::path(prefix != nullptr ? prefix : "") / "drive_c").string();
    std::string name = path.string();
    if (prefix != nullptr && name.rfind(drive_c + "/", 0) == 0) {
        name = "C:" + name.substr(drive_c.size());
    } else {
        name = "Z:" + name;
    }
    for (char& c : name) {
        c = c == '/' ? '\\' : c;
    }
    return name;
}

// Every test process takes its runs' turns in a place of its own: the folder of the shared
// program data that an administrator's runs use (Wine's own entry is taken out of the prefix),
// a folder of the operator's on drive C:. A test may hold the turn for seconds, and in one
// shared place that would hold up the runs of every other test, past the bound to a refusal.
class OwnTurnPlaceForTheProcess : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!runs_under_launcher()) {
            return;
        }
        place_ = std::make_unique<ScratchDirectory>();
        setenv("ProgramData", windows_path(place_->path()).c_str(), 1);
    }
    void TearDown() override { place_.reset(); }

  private:
    std::unique_ptr<ScratchDirectory> place_;
};

[[maybe_unused]] ::testing::Environment* const own_turn_place =
    ::testing::AddGlobalTestEnvironment(new OwnTurnPlaceForTheProcess);

// The lock file of the runs' turns of this test process.
fs::path turn_lock_file() {
    const char* place = std::getenv("ProgramData");
    std::string name = place != nullptr ? place : "";
    for (char& c : name) {
        c = c == '\\' ? '/' : c;
    }
    const char* prefix = std::getenv("WINEPREFIX");
    return fs::path(prefix != nullptr ? prefix : "") / "drive_c" / name.substr(3) / "newgame" /
           "newgame.lock";
}

// Wine's own cmd.exe, to copy elsewhere.
fs::path wine_cmd_exe() {
    const char* prefix = std::getenv("WINEPREFIX");
    return fs::path(prefix != nullptr ? prefix : "") / "drive_c/windows/system32/cmd.exe";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Runs a line of Wine's cmd.exe and gives what it printed.
std::string wine_cmd_output(const std::string& line) {
    std::vector<std::string> words = program_launcher();
    words.insert(words.end(), {wine_cmd_exe().string(), "/C", line});
    return command_output(words);
}

#define REQUIRE_WINDOWS_PROGRAM()                                                                  \
    if (!runs_under_launcher()) {                                                                  \
        GTEST_SKIP() << "the tests run the native program, not newgame.exe under a launcher";      \
    }

TEST(WindowsBuild, SameClockReadingsGiveTheLinuxBuildsFilesByteForByte) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto linux_program = program_from_environment("NEWGAME_REFERENCE_PROGRAM");
    ASSERT_TRUE(linux_program) << "NEWGAME_REFERENCE_PROGRAM names no Linux newgame";
    // Hundredths too, which reach the seed: fractions that libfaketime serves exactly.
    const char* readings[] = {"2026-03-05 12:00:00",         "2026-07-19 00:00:00",
                              "2026-12-31 23:59:59",         "2027-01-01 19:26:40",
                              "2030-02-28 06:07:08",         "2026-03-05 12:00:00.0600001",
                              "2026-12-31 23:59:59.9900001", "2027-01-01 19:26:40.5000001"};
    for (const char* now : readings) {
        ScratchDirectory windows_dir;
        ScratchDirectory linux_dir;
        // Something to delete, so that neither interpreter has anything to say.
        write_file(windows_dir / "WISP1.DAT", "old\r\n");
        write_file(linux_dir / "WISP1.DAT", "old\r\n");
        const ProgramRun windows_run = run_newgame({.directory = windows_dir.path(),
                                                    .frozen_time = now,
                                                    .environment = {WINDOWS_INTERPRETER}});
        const ProgramRun linux_run = run_newgame({.directory = linux_dir.path(),
                                                  .frozen_time = now,
                                                  .unset_environment = {"COMSPEC"},
                                                  .program = *linux_program});
        ASSERT_EQ(windows_run.exit_status, 0) << now << windows_run.output;
        ASSERT_EQ(linux_run.exit_status, 0) << now << linux_run.output;
        EXPECT_EQ(windows_run.output, linux_run.output) << now;
        const std::vector<std::string> names = directory_listing(linux_dir.path());
        ASSERT_EQ(directory_listing(windows_dir.path()), names) << now;
        for (const std::string& name : names) {
            EXPECT_EQ(read_file(windows_dir / name), read_file(linux_dir / name))
                << name << " at " << now;
        }
    }
}

// Wine's cmd.exe deletes for real: WISP with up to four more characters and the extension
// DAT goes, every other name stays.
TEST(WindowsBuild, SystemInterpreterDeletesTheOldGamesWispFiles) {
    REQUIRE_WINDOWS_PROGRAM();
    ScratchDirectory dir;
    for (const char* name :
         {"WISP.DAT", "WISP1.DAT", "WISPABCD.DAT", "WISP01.TXT", "AWISP1.DAT", "OTHER.DAT"}) {
        write_file(dir / name, "old\r\n");
    }
    expect_good_run(run_newgame({.directory = dir.path(), .environment = {WINDOWS_INTERPRETER}}),
                    dir.path(), {"AWISP1.DAT", "OTHER.DAT", "WISP01.TXT"});
}

// Without an entry spelled exactly "COMSPEC=" (Windows itself spells it "ComSpec") the
// system's own cmd.exe carries out the command; a lower-case entry is not looked at, even
// when it names a missing program.
TEST(WindowsBuild, WithoutCapitalComspecTheSystemInterpreterDeletes) {
    REQUIRE_WINDOWS_PROGRAM();
    const std::vector<std::string> environments[] = {
        {},
        {R"(comspec=C:\windows\system32\no-such-interpreter.exe)"},
    };
    for (const std::vector<std::string>& environment : environments) {
        ScratchDirectory dir;
        write_file(dir / "WISP1.DAT", "old\r\n");
        const ProgramRun run = run_newgame({.directory = dir.path(),
                                            .environment = environment,
                                            .unset_environment = {"COMSPEC"}});
        SCOPED_TRACE(environment.empty() ? "no entry" : environment.front());
        expect_good_run(run, dir.path());
    }
}

// A COMSPEC that names a missing program, a name that no Windows file can have, or a relative
// path, which would be looked for in or from the game directory, stops the run before
// anything is written, and nothing else is started in its place: not the player's probe.exe
// in the game directory.
TEST(WindowsBuild, MissingComspecInterpreterStopsTheRun) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    ScratchDirectory dir;
    fs::copy_file(*probe, dir / "probe.exe");
    const std::string probe_name = windows_path(dir / "probe.exe");
    const std::string comspecs[] = {
        R"(C:\windows\system32\no-such-interpreter.exe)",
        probe_name + "\" /C ECHO",
        probe_name + "\"",
        "probe.exe",
        ".\\probe.exe",
        probe_name.substr(2), // \tmp\...\probe.exe: from the root of the current drive
        "C:probe.exe",        // in the current directory of drive C:, the game directory
    };
    for (const std::string& comspec : comspecs) {
        write_file(dir / "WISP1.DAT", "old\r\n");
        const ProgramRun run =
            run_newgame({.directory = dir.path(), .environment = {"COMSPEC=" + comspec}});
        SCOPED_TRACE(comspec);
        expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
        EXPECT_EQ(directory_listing(dir.path()),
                  (std::vector<std::string>{"WISP1.DAT", "probe.exe"}))
            << comspec;
    }
}

// An interpreter path of 259 characters is the longest that Windows starts; one character
// more, and the lengths at which CreateProcessW under Wine 8 overflows its stack (from about
// 1,035 characters on), stop the run with a report before anything is started.
TEST(WindowsBuild, ComspecLongerThanWindowsStartsStopsTheRunWithAReport) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    constexpr std::size_t LIMIT = 259;
    for (const std::size_t length : {LIMIT, LIMIT + 1}) {
        ScratchDirectory dir;
        // The game directory, a separator, the folder, a separator and the name.
        const std::size_t around = windows_path(dir.path()).size() + 2 + std::strlen("probe.exe");
        ASSERT_LT(around, length);
        const fs::path folder = dir / std::string(length - around, 'f');
        fs::create_directory(folder);
        fs::copy_file(*probe, folder / "probe.exe");
        const std::string comspec = windows_path(folder / "probe.exe");
        ASSERT_EQ(comspec.size(), length);
        write_file(dir / "WISP1.DAT", "old\r\n");
        const ProgramRun run =
            run_newgame({.directory = dir.path(), .environment = {"COMSPEC=" + comspec}});
        SCOPED_TRACE(std::to_string(length) + " characters");
        if (length == LIMIT) {
            EXPECT_EQ(run.exit_status, 0) << run.output;
            EXPECT_TRUE(fs::exists(dir / "PROBE.TXT"));
        } else {
            expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
            EXPECT_FALSE(fs::exists(dir / "PROBE.TXT"));
            EXPECT_FALSE(fs::exists(dir / "BULLETIN.WAL"));
        }
    }
    for (const std::size_t length : {std::size_t{1040}, std::size_t{3000}, std::size_t{20000}}) {
        ScratchDirectory dir;
        write_file(dir / "WISP1.DAT", "old\r\n");
        const std::string comspec = "C:\\" + std::string(length - 3, 'a');
        const ProgramRun run = run_newgame({.directory = dir.path(),
                                            .environment = {"COMSPEC=" + comspec},
                                            .command_prefix = BOUNDED});
        SCOPED_TRACE(std::to_string(length) + " characters");
        expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
        EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"WISP1.DAT"});
    }
}

// Users' profile folders often have names outside the ANSI code page, and "Program Files"
// has a blank: the interpreter is found and started from either.
TEST(WindowsBuild, InterpreterInAFolderOfAnyNameCarriesOutTheDelete) {
    REQUIRE_WINDOWS_PROGRAM();
    for (const char* folder : {"\u03A9sh", "a sh", "\u65E5\u672C \u8A9E"}) {
        ScratchDirectory dir;
        fs::create_directory(dir / folder);
        fs::copy_file(wine_cmd_exe(), dir / folder / "fake.exe");
        write_file(dir / "WISP1.DAT", "old\r\n");
        const ProgramRun run =
            run_newgame({.directory = dir.path(),
                         .environment = {"COMSPEC=" + windows_path(dir / folder / "fake.exe")}});
        SCOPED_TRACE(folder);
        expect_good_run(run, dir.path(), {folder});
    }
}

// The interpreter that COMSPEC names is started exactly as named, with "/C" and the text, and
// with the error mode that newgame itself was given, not the one newgame runs with.
TEST(WindowsBuild, ComspecInterpreterGetsItsQuotedNameAndTheOperatorsErrorMode) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    ScratchDirectory operator_dir;
    ASSERT_EQ(run_newgame({.directory = operator_dir.path(),
                           .frozen_time = std::nullopt,
                           .command_prefix = program_launcher(),
                           .program = *probe})
                  .exit_status,
              0);
    const std::vector<std::string> as_operator = lines_of(read_file(operator_dir / "PROBE.TXT"));
    ASSERT_EQ(as_operator.size(), 4U);

    ScratchDirectory dir;
    fs::create_directory(dir / "\u03A9 sh");
    const fs::path interpreter = dir / "\u03A9 sh" / "probe.exe";
    fs::copy_file(*probe, interpreter);
    const ProgramRun run = run_newgame(
        {.directory = dir.path(), .environment = {"COMSPEC=" + windows_path(interpreter)}});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    const std::vector<std::string> started = lines_of(read_file(dir / "PROBE.TXT"));
    ASSERT_EQ(started.size(), 4U);
    EXPECT_EQ(started[0], "\"" + windows_path(interpreter) + "\" /C DEL WISP*.DAT");
    EXPECT_EQ(started[1], as_operator[1]) << "error mode of newgame's own run left in force";
    // newgame has no console here (its handles are pipes): the interpreter gets a console
    // that is never shown, where a Windows would otherwise open a window for it.
    EXPECT_EQ(started[3], "hidden");
}

// Windows refuses to create a file anew over a hidden or system file; newgame empties it as
// any other existing file, and the file keeps its marks.
TEST(WindowsBuild, HiddenAndSystemTextFilesAreEmptiedAndKeepTheirMarks) {
    REQUIRE_WINDOWS_PROGRAM();
    for (const char* mark : {"+H", "+S"}) {
        ScratchDirectory dir;
        for (const char* name : {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"}) {
            write_file(dir / name, std::string(5000, 'x') + "\r\nold line\r\n");
            wine_cmd_output(std::string("attrib ") + mark + " " + windows_path(dir / name));
        }
        const ProgramRun run =
            run_newgame({.directory = dir.path(), .environment = {WINDOWS_INTERPRETER}});
        EXPECT_EQ(run.exit_status, 0) << mark << run.output;
        EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), "New Game Started On 03-05-2026\r\n") << mark;
        EXPECT_EQ(read_file(dir / "PLAYER.IDX"), "THE SATELLITES ARE OUT TONIGHT\r\n") << mark;
        const std::vector<std::string> map = lines_of(read_file(dir / "ASCI-MAP"));
        EXPECT_EQ(map.size(), ROOMS) << mark;
        EXPECT_EQ(map.front().rfind("ROOM", 0), 0U) << mark;
        for (const char* name : {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"}) {
            const std::string shown = wine_cmd_output("attrib " + windows_path(dir / name));
            const std::string marks = shown.substr(0, shown.find("C:"));
            for (const char letter : std::string(mark)) {
                if (letter == 'H' || letter == 'S') {
                    EXPECT_NE(marks.find(letter), std::string::npos) << name << ": " << shown;
                }
            }
        }
    }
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

TEST(WindowsBuild, WorldHeldWithoutWriteSharingStopsTheRunWithPermissionDenied) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto holder = program_from_environment("NEWGAME_SHARE_HOLDER");
    ASSERT_TRUE(holder) << "NEWGAME_SHARE_HOLDER names no holding program";
    ScratchDirectory dir;
    const std::string old_world(WORLD_BYTES, 'W');
    write_file(dir / "LOCATION.DAT", old_world);
    {
        const HeldFile held(dir.path(), *holder, {"LOCATION.DAT"});
        ASSERT_TRUE(held.held());
        const ProgramRun run =
            run_newgame({.directory = dir.path(), .environment = {WINDOWS_INTERPRETER}});
        expect_failure(run, C::permission_denied, "run_new_game.cpp", "");
    }
    EXPECT_EQ(read_file(dir / "BULLETIN.WAL"), "New Game Started On 03-05-2026\r\n");
    EXPECT_EQ(read_file(dir / "PLAYER.IDX"), "THE SATELLITES ARE OUT TONIGHT\r\n");
    EXPECT_EQ(read_file(dir / "LOCATION.DAT"), old_world);
    EXPECT_FALSE(fs::exists(dir / "ASCI-MAP"));
}

// The runs' turn is a lock on a lock file in a place of the operator's (for an administrator,
// as Wine makes every user, in the folder of the shared program data). Held by another run of
// the operator, it stops the run with "Permission denied" after the bounded wait, before
// anything is touched. A place that others could open, change or own is no place: a player who
// locks its file holds no run up, and the run goes on alone.
TEST(WindowsHardening, TurnHeldByAnotherRunStopsTheRunAndAPlayersLockHoldsNoneUp) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto holder = program_from_environment("NEWGAME_TURN_HOLDER");
    ASSERT_TRUE(holder) << "NEWGAME_TURN_HOLDER names no holding program";
    struct Case {
        const char* what;
        bool needs_root;
        // Makes the sound place into what the case needs.
        std::function<void(const fs::path& place)> spoil;
        bool refused;
    };
    const Case cases[] = {
        {"another run of the operator", false, [](const fs::path&) {}, true},
        {"a lock file everyone may read", false,
         [](const fs::path& place) { fs::permissions(place / "newgame.lock", fs::perms(0644)); },
         false},
        {"a place anyone may write", false,
         [](const fs::path& place) { fs::permissions(place, fs::perms::all); }, false},
        {"a player's place", true,
         [](const fs::path& place) { EXPECT_EQ(chown(place.c_str(), NOBODY, NOBODY), 0); }, false},
        {"a player's lock file", true,
         [](const fs::path& place) {
             EXPECT_EQ(chown((place / "newgame.lock").c_str(), NOBODY, NOBODY), 0);
         },
         false},
    };
    const fs::path lock = turn_lock_file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !is_root()) {
            continue; // no other user's files without root
        }
        fs::remove_all(lock.parent_path());
        ScratchDirectory first;
        ASSERT_EQ(run_newgame({.directory = first.path(), .environment = {WINDOWS_INTERPRETER}})
                      .exit_status,
                  0);
        ASSERT_TRUE(fs::is_regular_file(lock)) << "no lock file made at " << lock;
        c.spoil(lock.parent_path());
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        write_file(dir / "WISP1.DAT", "old\r\n");
        const HeldFile held(dir.path(), *holder, {windows_path(lock)});
        ASSERT_TRUE(held.held());
        const ProgramRun run = run_newgame({.directory = dir.path(),
                                            .environment = {WINDOWS_INTERPRETER},
                                            .command_prefix = BOUNDED});
        if (c.refused) {
            expect_failure(run, C::permission_denied, "startup.cpp", "");
            EXPECT_EQ(read_file(dir / "WISP1.DAT"), "old\r\n");
            EXPECT_EQ(game_files(dir.path()), same_size_old_game());
        } else {
            EXPECT_EQ(run.exit_status, 0) << run.output;
            EXPECT_FALSE(fs::exists(dir / "WISP1.DAT"));
        }
    }
    fs::remove_all(lock.parent_path());
}

// What a player or an odd system leaves in the game directory, and several runs at once.

// Wine's cmd.exe says in words of its own that it found no WISP*.DAT; the report follows.
void expect_failure_after_interpreter(const ProgramRun& run, FailureCode code,
                                      const char* source_file) {
    const std::size_t at = run.output.rfind("\r\n" + std::string(expected_message(code)));
    expect_failure(run, code, source_file, at == std::string::npos ? "" : run.output.substr(0, at));
}

// A Unix socket bound under the name, as a program of the machine would leave it.
bool bind_socket(const fs::path& at) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (at.string().size() >= sizeof address.sun_path) {
        return false;
    }
    std::strcpy(address.sun_path, at.c_str());
    const int bound = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made =
        bound >= 0 && bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (bound >= 0) {
        close(bound); // the socket file stays
    }
    return made;
}

// Only regular files are game files. Whatever else stands under a name (a FIFO or a link to
// a device would block or swallow the run) stops the run at that file's opening, before
// anything is written to it: the files before it are the new game's, the later ones old.
TEST(WindowsHardening, WhatIsNoRegularFileUnderAGameFileNameIsNeverWritten) {
    REQUIRE_WINDOWS_PROGRAM();
    const std::vector<std::pair<const char*, void (*)(const fs::path&)>> kinds = {
        {"a directory", [](const fs::path& at) { fs::create_directory(at); }},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
        {"a link to /dev/null", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }},
        {"a socket", [](const fs::path& at) { ASSERT_TRUE(bind_socket(at)); }},
    };
    for (const auto& [kind, plant] : kinds) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            const std::string what = std::string(kind) + " as " + RUN_FILES[failing];
            ScratchDirectory dir;
            write_same_size_old_game(dir.path());
            fs::remove(dir / RUN_FILES[failing]);
            plant(dir / RUN_FILES[failing]);
            const fs::file_type planted = fs::symlink_status(dir / RUN_FILES[failing]).type();
            const ProgramRun run = run_newgame({.directory = dir.path(),
                                                .environment = {WINDOWS_INTERPRETER},
                                                .command_prefix = BOUNDED});
            SCOPED_TRACE(what);
            expect_failure_after_interpreter(run, C::path_file_access_error, OPENED_IN.at(failing));
            expect_stopped_at(dir.path(), failing, same_size_old_and_new());
            EXPECT_EQ(fs::symlink_status(dir / RUN_FILES[failing]).type(), planted) << what;
        }
    }
}

// Wine's file index is the inode: hard links and links to one file are one file.
TEST(WindowsHardening, TwoNamesOfOneFileStopTheRunBeforeAnythingIsWritten) {
    REQUIRE_WINDOWS_PROGRAM();
    expect_aliases_stop_the_run(ALIASES, {WINDOWS_INTERPRETER}, expect_failure_after_interpreter);
}

// What players could have put in place. Wine shows a folder of mode 0777 as one that Everyone
// may write, and a folder or file of another uid's as the anonymous user's.
#define REQUIRE_ROOT_TO_GIVE_TO_PLAYERS()                                                          \
    if (!is_root()) {                                                                              \
        GTEST_SKIP() << "needs root to give folders and files to another user";                    \
    }

// A file with another name, in a folder that others may write or that another user owns, may
// be one that a player linked there: on Windows any user may link any file of the volume. In
// the operator's own folder it is the operator's choice.
TEST(WindowsPlayers, FileWithAnotherNameInAFolderOthersMayChangeIsNeverWritten) {
    REQUIRE_WINDOWS_PROGRAM();
    REQUIRE_ROOT_TO_GIVE_TO_PLAYERS();
    struct Case {
        const char* what;
        fs::perms game_mode;
        bool players;
        bool refused;
    };
    const Case cases[] = {
        {"in a folder anyone may write", fs::perms::all, false, true},
        {"in a player's folder", fs::perms(0755), true, true},
        {"in the operator's own folder", fs::perms(0755), false, false},
    };
    const std::string secret_bytes = "root's own file\r\n";
    for (const Case& c : cases) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            ScratchDirectory dir;
            const fs::path game = dir / "game";
            const fs::path secret = dir / "secret";
            fs::create_directory(game);
            write_same_size_old_game(game);
            write_file(secret, secret_bytes);
            fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
            fs::remove(game / RUN_FILES[failing]);
            fs::create_hard_link(secret, game / RUN_FILES[failing]);
            fs::permissions(game, c.game_mode);
            if (c.players) {
                ASSERT_EQ(chown(game.c_str(), NOBODY, NOBODY), 0);
            }
            const ProgramRun run = run_newgame({.directory = game,
                                                .environment = {WINDOWS_INTERPRETER},
                                                .command_prefix = BOUNDED});
            SCOPED_TRACE(std::string(c.what) + " as " + RUN_FILES[failing]);
            if (c.refused) {
                expect_failure_after_interpreter(run, C::permission_denied, OPENED_IN.at(failing));
                expect_stopped_at(game, failing, same_size_old_and_new());
                EXPECT_EQ(read_file(secret), secret_bytes);
            } else {
                EXPECT_EQ(run.exit_status, 0) << run.output;
                EXPECT_NE(read_file(secret), secret_bytes);
            }
        }
    }
}

// An interpreter that a player could replace, or put a program beside, is never started: one
// in a folder anyone may write, one below a player's folder, a player's own. The same program
// in a folder of the operator's own is started. A refused one stops the run before any file.
TEST(WindowsPlayers, ComspecThatAPlayerCouldReplaceIsNeverStarted) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    struct Case {
        const char* what;
        bool needs_root;
        // Puts the interpreter into the folder, and gives its path.
        std::function<fs::path(const fs::path&)> make;
        bool refused;
    };
    const auto program_in = [&](const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(*probe, folder / "probe.exe");
        return folder / "probe.exe";
    };
    const Case cases[] = {
        {"in a folder anyone may write", false,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "open");
             fs::permissions(dir / "open", fs::perms::all);
             return program;
         },
         true},
        {"below a player's folder", true,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "player" / "bin");
             EXPECT_EQ(chown((dir / "player").c_str(), NOBODY, NOBODY), 0);
             return program;
         },
         true},
        {"a player's program", true,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "bin");
             EXPECT_EQ(chown(program.c_str(), NOBODY, NOBODY), 0);
             return program;
         },
         true},
        {"a program anyone may write", false,
         [&](const fs::path& dir) {
             const fs::path program = program_in(dir / "bin");
             fs::permissions(program, fs::perms::all);
             return program;
         },
         true},
        {"in the operator's own folder", false,
         [&](const fs::path& dir) { return program_in(dir / "bin"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !is_root()) {
            continue; // no other user's files without root
        }
        ScratchDirectory dir;
        const fs::path game = dir / "game";
        fs::create_directory(game);
        write_file(game / "WISP1.DAT", "old\r\n");
        const fs::path program = c.make(dir.path());
        const ProgramRun run =
            run_newgame({.directory = game, .environment = {"COMSPEC=" + windows_path(program)}});
        if (c.refused) {
            expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
            EXPECT_EQ(directory_listing(game), std::vector<std::string>{"WISP1.DAT"});
        } else {
            EXPECT_EQ(run.exit_status, 0) << run.output;
            EXPECT_TRUE(fs::exists(game / "PROBE.TXT"));
            EXPECT_TRUE(fs::exists(game / "LOCATION.DAT"));
        }
    }
}

// Another program's byte-range lock on a game file, which a Windows enforces at the write,
// stops the run at that file before it is changed: probed once at the opening, the whole file,
// without waiting. The files before it are the new game's. Wine does not enforce the lock at a
// write, but it reports the probe's conflict.
TEST(WindowsPlayers, AnotherProgramsByteRangeLockIsPermissionDeniedBeforeTheFileChanges) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto holder = program_from_environment("NEWGAME_SHARE_HOLDER");
    ASSERT_TRUE(holder) << "NEWGAME_SHARE_HOLDER names no holding program";
    for (const std::vector<std::string>& lock :
         {std::vector<std::string>{"lock"}, std::vector<std::string>{"lock", "shared"}}) {
        for (std::size_t failing = 0; failing < RUN_FILES.size(); ++failing) {
            ScratchDirectory dir;
            write_same_size_old_game(dir.path());
            std::vector<std::string> arguments = {RUN_FILES[failing]};
            arguments.insert(arguments.end(), lock.begin(), lock.end());
            const HeldFile held(dir.path(), *holder, arguments);
            ASSERT_TRUE(held.held());
            const ProgramRun run = run_newgame({.directory = dir.path(),
                                                .environment = {WINDOWS_INTERPRETER},
                                                .command_prefix = BOUNDED});
            SCOPED_TRACE(std::string(lock.size() > 1 ? "a shared" : "an exclusive") + " lock on " +
                         RUN_FILES[failing]);
            expect_failure_after_interpreter(run, C::permission_denied, OPENED_IN.at(failing));
            expect_stopped_at(dir.path(), failing, same_size_old_and_new());
            EXPECT_EQ(read_file(dir / RUN_FILES[failing]),
                      same_size_old_game().at(RUN_FILES[failing]));
        }
    }
}

TEST(WindowsHardening, RunsStartedAtOnceLeaveOneWholeGame) {
    REQUIRE_WINDOWS_PROGRAM();
    constexpr int RUNS = 6;
    const std::vector<std::string> times = distinct_frozen_times(RUNS);
    std::vector<GameFiles> games;
    for (const std::string& time : times) {
        games.push_back(good_files(time));
    }
    for (int round = 0; round < 2; ++round) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        std::vector<StartedRun> started;
        for (const std::string& time : times) {
            started.push_back(start_newgame({.directory = dir.path(),
                                             .frozen_time = time,
                                             .environment = {WINDOWS_INTERPRETER},
                                             .command_prefix = BOUNDED}));
        }
        for (StartedRun& one : started) {
            EXPECT_EQ(finish_run(one).exit_status, 0);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expect_one_whole_game(dir.path(), games);
    }
}

// Standard handles closed before the start: the report of a failure after the first files
// were written never lands in a game file, and the files are what they are with every
// handle open. (With two or three closed Wine itself fails to start now and then: its own
// connection to the Wine server takes a standard descriptor and breaks.)
TEST(WindowsHardening, ClosedStandardHandlesNeverCarryTheReportIntoAGameFile) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto holder = program_from_environment("NEWGAME_SHARE_HOLDER");
    ASSERT_TRUE(holder) << "NEWGAME_SHARE_HOLDER names no holding program";
    for (const char* closing : {"exec <&-;", "exec >&-;", "exec 2>&-;"}) {
        ScratchDirectory dir;
        write_same_size_old_game(dir.path());
        const HeldFile held(dir.path(), *holder, {"LOCATION.DAT"});
        ASSERT_TRUE(held.held());
        const ProgramRun run = run_newgame(
            {.directory = dir.path(),
             .environment = {WINDOWS_INTERPRETER},
             .command_prefix = {"sh", "-c", std::string(closing) + " exec \"$@\"", "sh"}});
        EXPECT_EQ(run.exit_status, static_cast<int>(C::permission_denied)) << closing;
        const GameFiles left = game_files(dir.path());
        EXPECT_EQ(left.at("BULLETIN.WAL"), good_files().at("BULLETIN.WAL")) << closing;
        EXPECT_EQ(left.at("PLAYER.IDX"), good_files().at("PLAYER.IDX")) << closing;
        EXPECT_EQ(left.at("LOCATION.DAT"), same_size_old_game().at("LOCATION.DAT")) << closing;
        EXPECT_EQ(left.at("ASCI-MAP"), same_size_old_game().at("ASCI-MAP")) << closing;
    }
}

// A terminal of its own in tmux, for what the operator sees on the console.
TmuxPane operator_terminal() {
    return TmuxPane(fs::temp_directory_path(), "sh");
}

// The command line that runs newgame.exe in the directory, with the tests' Wine settings and
// an interpreter that cannot be started, or the one given.
std::string
console_run(const fs::path& directory, const std::string& redirect,
            const std::string& comspec = R"(C:\windows\system32\no-such-interpreter.exe)") {
    std::string line = "cd '" + directory.string() + "' && env 'COMSPEC=" + comspec + "'";
    for (const char* name : {"WINEPREFIX", "WINEDEBUG"}) {
        if (const char* value = std::getenv(name); value != nullptr) {
            line += std::string(" ") + name + "='" + value + "'";
        }
    }
    for (const std::string& word : program_launcher()) {
        line += " '" + word + "'";
    }
    return line + " '" + newgame_program().string() + "'" + redirect + "; echo EXIT=$?\n";
}

// Old text on the screen, for the run to clear.
bool fill_with_old_lines(const TmuxPane& terminal) {
    terminal.send_keys("for n in 1 2 3 4 5; do echo old line $n; done\n");
    return terminal.screen_showing("old line 5").find("old line 5") != std::string::npos;
}

// The run stops right after clearing the screen.
TEST(WindowsBuild, ConsoleIsClearedAndTheFailureWaitsForAKey) {
    REQUIRE_WINDOWS_PROGRAM();
    const TmuxPane terminal = operator_terminal();
    if (!terminal.started()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory dir;
    ASSERT_TRUE(fill_with_old_lines(terminal));
    terminal.send_keys(console_run(dir.path(), ""));
    const std::string waiting = terminal.screen_showing("Hit any key to return to system");
    EXPECT_EQ(waiting.find("old line"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.rfind("\nIllegal function call in module TORVALE  at address ", 0), 0U)
        << waiting;
    EXPECT_NE(waiting.find("system"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("EXIT="), std::string::npos) << "ended without waiting:\n" << waiting;
    // Under Wine's terminal console a key typed during the pause is shown by the terminal,
    // so only the end of the wait is checked here.
    terminal.send_keys("q");
    const std::string ended = terminal.screen_showing(EXIT_ILLEGAL);
    EXPECT_NE(ended.find("Hit any key to return to system"), std::string::npos) << ended;
    EXPECT_NE(ended.find(EXIT_ILLEGAL), std::string::npos) << "still waiting:\n" << ended;
}

// Ctrl-C at the prompt is the key, as on Linux: the wait ends as for any key, with its line
// ended and the failure's exit status.
TEST(WindowsBuild, CtrlCAtThePromptIsTheKey) {
    REQUIRE_WINDOWS_PROGRAM();
    const TmuxPane terminal = operator_terminal();
    if (!terminal.started()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory dir;
    terminal.send_keys(console_run(dir.path(), ""));
    const std::string waiting = terminal.screen_showing("Hit any key to return to system");
    ASSERT_EQ(waiting.find("EXIT="), std::string::npos) << "ended without waiting:\n" << waiting;
    const std::string ended = terminal.press_until_showing("C-c", "EXIT=");
    // Wine's terminal console leaves the terminal's own echo of ^C on, so the prompt's line
    // may show it; newgame's line end puts the shell's next line on a line of its own.
    const std::size_t prompt = ended.find("Hit any key to return to system");
    ASSERT_NE(prompt, std::string::npos) << ended;
    const std::string rest = ended.substr(prompt);
    const std::size_t line_end = rest.find('\n');
    EXPECT_EQ(rest.substr(line_end + 1, EXIT_ILLEGAL.size() + 1), EXIT_ILLEGAL + "\n") << ended;
    EXPECT_EQ(rest.substr(0, line_end).find("EXIT"), std::string::npos) << ended;
}

// The console belongs to the operator's cmd.exe again after the wait: the next program there
// finds the input mode as it was before newgame ran. (Ctrl-C cannot be shown here: Wine's
// terminal console signals every program of the console with it, cmd.exe included.)
TEST(WindowsBuild, KeyWaitPutsTheConsoleModeBack) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    const TmuxPane terminal = operator_terminal();
    if (!terminal.started()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory dir;
    fs::copy_file(*probe, dir / "probe.exe");
    std::string line = "cd '" + dir.path().string() +
                       R"(' && env 'COMSPEC=C:\windows\system32\no-such-interpreter.exe')";
    for (const char* name : {"WINEPREFIX", "WINEDEBUG"}) {
        if (const char* value = std::getenv(name); value != nullptr) {
            line += std::string(" ") + name + "='" + value + "'";
        }
    }
    for (const std::string& word : program_launcher()) {
        line += " '" + word + "'";
    }
    line += " '" + wine_cmd_exe().string() + "' /C 'probe.exe & move PROBE.TXT BEFORE.TXT & " +
            windows_path(newgame_program()) + " & probe.exe & echo DONE'\n";
    terminal.send_keys(line);
    const std::string waiting = terminal.screen_showing("Hit any key to return to system");
    ASSERT_EQ(waiting.find("DONE"), std::string::npos) << waiting;
    const std::string ended = terminal.press_until_showing("q", "DONE");
    ASSERT_NE(ended.find("DONE"), std::string::npos) << ended;
    const std::vector<std::string> before = lines_of(read_file(dir / "BEFORE.TXT"));
    const std::vector<std::string> after = lines_of(read_file(dir / "PROBE.TXT"));
    ASSERT_EQ(before.size(), 4U);
    ASSERT_EQ(after.size(), 4U);
    EXPECT_NE(before[2], "-");
    EXPECT_EQ(after[2], before[2]);
}

// At a console the interpreter shares newgame's console, window and all, so that what it
// says is shown to the operator.
TEST(WindowsBuild, AtAConsoleTheInterpreterSharesNewgamesConsole) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    const TmuxPane terminal = operator_terminal();
    if (!terminal.started()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory dir;
    fs::create_directory(dir / "sh");
    fs::copy_file(*probe, dir / "sh" / "probe.exe");
    terminal.send_keys(console_run(dir.path(), "", windows_path(dir / "sh" / "probe.exe")));
    const std::string ended = terminal.screen_showing("EXIT=0");
    ASSERT_NE(ended.find("EXIT=0"), std::string::npos) << ended;
    const std::vector<std::string> started = lines_of(read_file(dir / "PROBE.TXT"));
    ASSERT_EQ(started.size(), 4U);
    EXPECT_NE(started[2], "-") << "no console input";
    EXPECT_EQ(started[3], "window");
}

TEST(WindowsBuild, RedirectedOutputStillClearsTheConsoleAndGetsTheReport) {
    REQUIRE_WINDOWS_PROGRAM();
    const TmuxPane terminal = operator_terminal();
    if (!terminal.started()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory dir;
    ASSERT_TRUE(fill_with_old_lines(terminal));
    terminal.send_keys(console_run(dir.path(), " > report.txt"));
    const std::string ended = terminal.screen_showing(EXIT_ILLEGAL);
    EXPECT_EQ(ended.find("old line"), std::string::npos) << ended;
    EXPECT_EQ(ended.find("Illegal function call"), std::string::npos) << ended;
    EXPECT_EQ(
        read_file(dir / "report.txt").rfind("\r\nIllegal function call in module TORVALE ", 0), 0U);
}

// Break checking is off: Ctrl+C while the interpreter runs ends the interpreter, which has
// the default handling, and the run goes on to write the whole game.
TEST(WindowsHardening, CtrlCWhileTheInterpreterRunsEndsOnlyTheInterpreter) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    const TmuxPane terminal = operator_terminal();
    if (!terminal.started()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory dir;
    write_same_size_old_game(dir.path());
    fs::copy_file(*probe, dir / "probe.exe");
    std::string line = "cd '" + dir.path().string() +
                       "' && env PROBE_WAIT=1 'COMSPEC=" + windows_path(dir / "probe.exe") + "'";
    for (const char* name : {"WINEPREFIX", "WINEDEBUG"}) {
        if (const char* value = std::getenv(name); value != nullptr) {
            line += std::string(" ") + name + "='" + value + "'";
        }
    }
    for (const std::string& word : program_launcher()) {
        line += " '" + word + "'";
    }
    terminal.send_keys(line + " '" + newgame_program().string() + "'; echo EXIT=$?\n");
    const std::string waiting = terminal.screen_showing("PROBE WAITING");
    ASSERT_NE(waiting.find("PROBE WAITING"), std::string::npos) << waiting;
    terminal.send_key("C-c");
    const std::string ended = terminal.screen_showing("EXIT=");
    EXPECT_NE(ended.find("EXIT=0"), std::string::npos) << ended;
    EXPECT_EQ(ended.find("PROBE SURVIVED"), std::string::npos) << ended;
    const GameFiles left = game_files(dir.path());
    EXPECT_EQ(left.at("BULLETIN.WAL").rfind("New Game Started On ", 0), 0U);
    EXPECT_EQ(left.at("PLAYER.IDX"), "THE SATELLITES ARE OUT TONIGHT\r\n");
    EXPECT_EQ(left.at("LOCATION.DAT").size(), WORLD_BYTES);
    EXPECT_EQ(lines_of(left.at("ASCI-MAP")).size(), ROOMS);
}

// The release .zip, as the packing test made it.
struct ZipEntry {
    std::string name;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
};

unsigned little_endian(const std::string& bytes, std::size_t at, int width) {
    unsigned value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// The entries in the order of the central directory, which is the order an unpacker shows.
std::vector<ZipEntry> zip_entries(const std::string& zip) {
    std::size_t end = zip.size() - 22;
    while (end > 0 && little_endian(zip, end, 4) != 0x06054b50U) {
        --end;
    }
    std::vector<ZipEntry> entries;
    std::size_t at = little_endian(zip, end + 16, 4);
    for (unsigned count = little_endian(zip, end + 10, 2); count > 0; --count) {
        if (little_endian(zip, at, 4) != 0x02014b50U) {
            ADD_FAILURE() << "no central directory entry at " << at;
            break;
        }
        const std::size_t name_length = little_endian(zip, at + 28, 2);
        entries.push_back({zip.substr(at + 46, name_length),
                           static_cast<std::uint16_t>(little_endian(zip, at + 12, 2)),
                           static_cast<std::uint16_t>(little_endian(zip, at + 14, 2))});
        at += 46 + name_length + little_endian(zip, at + 30, 2) + little_endian(zip, at + 32, 2);
    }
    return entries;
}

#define REQUIRE_RELEASE_ZIP(zip)                                                                   \
    REQUIRE_WINDOWS_PROGRAM();                                                                     \
    const auto zip = program_from_environment("NEWGAME_RELEASE_ZIP");                              \
    ASSERT_TRUE(zip) << "NEWGAME_RELEASE_ZIP names no packed release";

const std::string RELEASE_FOLDER = "newgame-" NEWGAME_VERSION "-windows-x86_64";

// Unpacks the .zip into the directory and gives the path of its one folder.
fs::path unpack(const fs::path& zip, const fs::path& into) {
    const std::vector<std::string> words = {
        "sh",        "-c",          "cd \"$1\" && \"$2\" -E tar xf \"$3\"",
        "sh",        into.string(), NEWGAME_CMAKE_COMMAND,
        zip.string()};
    EXPECT_EQ(run_command(words), 0);
    return into / RELEASE_FOLDER;
}

// One folder with the program and four texts that any Windows editor shows as they are:
// plain ASCII, every line ended by CR LF. Every entry has the time it was packed for, and
// the entries stand in a fixed order.
TEST(WindowsRelease, ZipHoldsTheProgramAndReadableTextsInOneFolder) {
    REQUIRE_RELEASE_ZIP(zip);
    const std::vector<ZipEntry> entries = zip_entries(read_file(*zip));
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries) {
        names.push_back(entry.name);
    }
    const std::vector<std::string> expected_names = {
        RELEASE_FOLDER + "/LICENSE.txt", RELEASE_FOLDER + "/MANUAL.txt",
        RELEASE_FOLDER + "/NOTICES.txt", RELEASE_FOLDER + "/README.txt",
        RELEASE_FOLDER + "/newgame.exe"};
    EXPECT_EQ(names, expected_names);
    const char* packed_at = std::getenv("NEWGAME_RELEASE_ENTRY_TIME");
    ASSERT_NE(packed_at, nullptr);
    const std::time_t seconds = std::stoll(packed_at);
    const std::tm utc = *std::gmtime(&seconds);
    const auto dos_time =
        static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
    const auto dos_date = static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) |
                                                     ((utc.tm_mon + 1) << 5) | utc.tm_mday);
    for (const ZipEntry& entry : entries) {
        EXPECT_EQ(entry.dos_time, dos_time) << entry.name;
        EXPECT_EQ(entry.dos_date, dos_date) << entry.name;
    }

    ScratchDirectory dir;
    const fs::path folder = unpack(*zip, dir.path());
    for (const char* name : {"LICENSE.txt", "MANUAL.txt", "NOTICES.txt", "README.txt"}) {
        const std::string text = read_file(folder / name);
        ASSERT_GE(text.size(), 2U) << name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << name << ": a bare LF at " << i;
            } else if (byte == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << " at " << i;
            } else {
                EXPECT_TRUE(byte >= 0x20 && byte < 0x7F)
                    << name << ": byte " << int{byte} << " at " << i;
            }
        }
    }
    EXPECT_EQ(read_file(folder / "LICENSE.txt").rfind("MIT License\r\n", 0), 0U);
    const std::string readme = read_file(folder / "README.txt");
    EXPECT_EQ(readme.rfind("newgame " NEWGAME_VERSION " for Windows\r\n", 0), 0U);
    EXPECT_NE(readme.find("COMSPEC"), std::string::npos);
    const std::string manual = read_file(folder / "MANUAL.txt");
    EXPECT_EQ(manual.rfind("NEWGAME(1)", 0), 0U);
    EXPECT_NE(manual.find("newgame - start a new game of the 144-room treasure hunt"),
              std::string::npos);
    EXPECT_EQ(manual.find("T{"), std::string::npos) << "a table left as roff";
}

// The program of the .zip, as objdump and Windows itself read it: no build time in its
// header, the subsystem version its imports need (Vista, 6.0), Windows' own DLLs only, the
// version of project() and a manifest that asks for the caller's rights and no more.
TEST(WindowsRelease, ProgramCarriesItsVersionManifestAndNoBuildTime) {
    REQUIRE_RELEASE_ZIP(zip);
    const auto objdump = program_from_environment("NEWGAME_OBJDUMP");
    const auto version_probe = program_from_environment("NEWGAME_VERSION_PROBE");
    ASSERT_TRUE(objdump && version_probe) << "NEWGAME_OBJDUMP or NEWGAME_VERSION_PROBE missing";
    ScratchDirectory dir;
    const fs::path program = unpack(*zip, dir.path()) / "newgame.exe";
    const std::string header = command_output({objdump->string(), "-p", program.string()});
    for (const char* line :
         {"\nTime/Date\t\tThu Jan  1 00:00:00 1970\n", "\nMajorSubsystemVersion\t6\n",
          "\nMinorSubsystemVersion\t0\n", "\nMajorOSystemVersion\t6\n",
          "\nSubsystem\t\t00000003\t(Windows CUI)\n"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line;
    }
    std::vector<std::string> dlls;
    for (std::size_t at = header.find("DLL Name: "); at != std::string::npos;
         at = header.find("DLL Name: ", at + 1)) {
        dlls.push_back(header.substr(at + 10, header.find('\n', at) - at - 10));
    }
    EXPECT_EQ(dlls, (std::vector<std::string>{"ADVAPI32.dll", "KERNEL32.dll", "msvcrt.dll"}));

    std::vector<std::string> words = program_launcher();
    words.insert(words.end(), {version_probe->string(), windows_path(program)});
    const std::string read = command_output(words);
    const std::vector<std::string> lines = lines_of(read);
    ASSERT_GE(lines.size(), 3U) << read;
    EXPECT_EQ(lines[0], NEWGAME_VERSION) << "FileVersion";
    EXPECT_EQ(lines[1], NEWGAME_VERSION) << "ProductVersion";
    const std::string manifest = read.substr(read.find('\n', read.find('\n') + 1) + 1);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << manifest;
    for (const char* system : {"e2011457-1546-43c5-a5fe-008deee3d3f0",    // Vista
                               "35138b9a-5d96-4fbd-8e2d-a2440225f93a",    // 7
                               "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",    // 8
                               "1f676c76-80e1-4239-95bb-83d0f6d0da78",    // 8.1
                               "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) { // 10 and 11
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + system + "}\"/>"),
                  std::string::npos)
            << system;
    }
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
}

// Every library archive of the tool chain that the link took something from is named in
// NOTICES.txt, with its notice, and the C++ runtime and winpthreads are neither linked in nor
// noticed: the link map of newgame.exe lists what is.
TEST(WindowsRelease, NoticesNameEveryLibraryLinkedIntoTheProgram) {
    REQUIRE_RELEASE_ZIP(zip);
    const auto map = program_from_environment("NEWGAME_LINK_MAP");
    ASSERT_TRUE(map) << "NEWGAME_LINK_MAP names no link map";
    const std::string linked = read_file(*map);
    std::set<std::string> archives;
    for (std::size_t at = linked.find(".a("); at != std::string::npos;
         at = linked.find(".a(", at + 1)) {
        // The tool chain's archives are named by absolute paths, the program's own by paths
        // in the build tree.
        const std::size_t start = linked.find_last_of(" \n(", at) + 1;
        const std::string path = linked.substr(start, at + 2 - start);
        if (path.starts_with('/')) {
            archives.insert(path.substr(path.rfind('/') + 1));
        }
    }
    ASSERT_TRUE(archives.contains("libmingw32.a")) << "the link map lists no runtime archive";
    // The program needs no C++ runtime and no threads: nothing of either is linked in.
    for (const char* runtime : {"libstdc++.a", "libsupc++.a", "libgcc_eh.a", "libpthread.a"}) {
        EXPECT_FALSE(archives.contains(runtime)) << runtime << " is linked into newgame.exe";
    }
    ScratchDirectory dir;
    const std::string notices = read_file(unpack(*zip, dir.path()) / "NOTICES.txt");
    for (const std::string& archive : archives) {
        EXPECT_NE(notices.find(archive), std::string::npos) << archive << " has no notice";
    }
    // Nor do the notices claim a library that is not there.
    for (const char* absent : {"libstdc++.a", "libpthread.a", "libgcc_eh.a"}) {
        EXPECT_EQ(notices.find(absent), std::string::npos) << absent << " has a notice";
    }
}

} // namespace
} // namespace newgame::testing
