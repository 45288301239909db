// newgame.exe under Wine: the same files as the Linux build, the system's own command
// interpreter, another program's sharing claim on the world file, and the console.
#include "wine_session.hpp"

#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

#include <algorithm>

namespace newgame::testing {
namespace {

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

TEST(WindowsBuild, SameClockReadingsGiveTheLinuxBuildsFilesByteForByte) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto linux_program = program_from_environment("NEWGAME_REFERENCE_PROGRAM");
    ASSERT_TRUE(linux_program) << "NEWGAME_REFERENCE_PROGRAM names no Linux newgame";
    // Hundredths too, which reach the seed: fractions that libfaketime serves exactly.
    const char* readings[] = {"2026-03-05 12:00:00",         "2026-07-19 00:00:00",
                              "2026-12-31 23:59:59",         "2027-01-01 19:26:40",
                              "2030-02-28 06:07:08",         "2026-03-05 12:00:00.0600001",
                              "2026-12-31 23:59:59.9900001", "2027-01-01 19:26:40.5000001",
                              "2026-03-05 12:00:00.499",     "2026-03-05 12:00:00.019"};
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
        // Both builds' games are the tests' model's, not only each other's.
        EXPECT_EQ(game_files(windows_dir.path()), good_files(now)) << now;
        EXPECT_EQ(game_files(linux_dir.path()), good_files(now)) << now;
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

// A COMSPEC written with '/', which Windows and the run's checks take as '\', starts the
// interpreter by the name that was checked, written with '\': Wine's cmd.exe deletes the WISP
// files, and a probe sees its own name so. In the \\?\ form Windows takes every character as it
// stands, so a '/' there is refused with the report, and nothing is started.
TEST(WindowsBuild, ComspecWrittenWithSlashesStartsWhatWasChecked) {
    REQUIRE_WINDOWS_PROGRAM();
    const auto probe = program_from_environment("NEWGAME_INTERPRETER_PROBE");
    ASSERT_TRUE(probe) << "NEWGAME_INTERPRETER_PROBE names no probe";
    const auto slashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    };
    for (const std::string& comspec : {std::string("c:/windows/system32/cmd.exe"),
                                       std::string(R"(C:\windows/system32\cmd.exe)")}) {
        ScratchDirectory dir;
        write_file(dir / "WISP1.DAT", "old\r\n");
        write_file(dir / "WISP22.DAT", "old\r\n");
        const ProgramRun run =
            run_newgame({.directory = dir.path(), .environment = {"COMSPEC=" + comspec}});
        SCOPED_TRACE(comspec);
        expect_good_run(run, dir.path());
    }
    {
        ScratchDirectory dir;
        fs::create_directory(dir / "sh");
        const fs::path interpreter = dir / "sh" / "probe.exe";
        fs::copy_file(*probe, interpreter);
        const ProgramRun run =
            run_newgame({.directory = dir.path(),
                         .environment = {"COMSPEC=" + slashed(windows_path(interpreter))}});
        EXPECT_EQ(run.exit_status, 0) << run.output;
        const std::vector<std::string> started = lines_of(read_file(dir / "PROBE.TXT"));
        ASSERT_FALSE(started.empty());
        EXPECT_EQ(started[0], "\"" + windows_path(interpreter) + "\" /C DEL WISP*.DAT");
    }
    for (const std::string& comspec : {std::string(R"(\\?\C:/windows/system32/cmd.exe)"),
                                       std::string(R"(\\?\C:\windows\system32/cmd.exe)")}) {
        ScratchDirectory dir;
        write_file(dir / "WISP1.DAT", "old\r\n");
        const ProgramRun run =
            run_newgame({.directory = dir.path(), .environment = {"COMSPEC=" + comspec}});
        SCOPED_TRACE(comspec);
        expect_failure(run, C::illegal_function_call, "run_new_game.cpp", "");
        EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"WISP1.DAT"});
    }
    // The same file in the \\?\ form with '\' alone is started.
    ScratchDirectory dir;
    write_file(dir / "WISP1.DAT", "old\r\n");
    const ProgramRun run = run_newgame(
        {.directory = dir.path(), .environment = {R"(COMSPEC=\\?\C:\windows\system32\cmd.exe)"}});
    expect_good_run(run, dir.path());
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

} // namespace
} // namespace newgame::testing
