// Asking newgame about itself, or giving it anything at all, never resets the game in the
// current directory: no file is touched and the interpreter is never started.
#include "file_helpers.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

// Second line of every refusal in the table below. It is compared as part of the whole of standard
// error, so its wording and its final newline both count.
const std::string TRY_HELP = "Try 'newgame --help' for more information.\n";

// The directory of a running game, and an interpreter that would leave a mark if started.
std::map<std::string, std::string> lay_out_game(const fs::path& dir) {
    // The same map is written to disk and handed back, so the later check compares against exactly
    // the bytes laid out here.
    const std::map<std::string, std::string> files = {
        {"WISP1.DAT", "player one"},     {"BULLETIN.WAL", "old wall\r\n"},
        {"PLAYER.IDX", "old index\r\n"}, {"LOCATION.DAT", "old world"},
        {"ASCI-MAP", "old map\r\n"},     {"marking-interpreter", "#!/bin/sh\ntouch STARTED\n"}};
    for (const auto& [name, bytes] : files) {
        write_file(dir / name, bytes);
    }
    // Without the execute permission the script could not start at all, and a missing STARTED
    // would prove nothing.
    fs::permissions(dir / "marking-interpreter", fs::perms::owner_all);
    return files;
}

// Expects the map that lay_out_game returned for this directory. Comparing bytes finds a changed
// file, comparing the listing finds one added or removed.
void expect_game_untouched(const fs::path& dir, const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
        EXPECT_EQ(read_file(dir / name), bytes) << name;
    }
    // The map yields its names in ascending byte order, ASCI-MAP first and the lower-case
    // marking-interpreter last, and the listing has to come in that order too.
    EXPECT_EQ(directory_listing(dir), names); // and no STARTED
}

// COMSPEC carries the script's full path, so a run that did start its interpreter would create
// STARTED.
ProgramRun run_with(const fs::path& dir, std::vector<std::string> arguments) {
    return run_newgame({.directory = dir,
                        .environment = {"COMSPEC=" + (dir / "marking-interpreter").string()},
                        .arguments = std::move(arguments)});
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
    struct Case {
        std::vector<std::string> arguments;
        std::string output_start;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: newgame\n"},
        {{"-h"}, "Usage: newgame\n"},
        {{"--version"}, "newgame " NEWGAME_VERSION "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        // Each case gets a fresh directory, so a mark left by one run cannot fail the next.
        ScratchDirectory dir;
        const auto files = lay_out_game(dir.path());
        const ProgramRun run = run_with(dir.path(), c.arguments);
        EXPECT_EQ(run.exit_status, 0);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test: the help may go on after its usage line.
        EXPECT_EQ(run.output.rfind(c.output_start, 0), 0U) << run.output;
        EXPECT_EQ(run.errors, "");
        expect_game_untouched(dir.path(), files);
    }
}

TEST(CommandLine, HelpNamesTheOptionsAndTheFiles) {
    ScratchDirectory dir;
    const std::string help = run_with(dir.path(), {"--help"}).output;
    for (const char* word : {"--help", "-h", "--version", "WISP*.DAT", "ASCI-MAP"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(run_with(dir.path(), {"-h"}).output, help);
}

TEST(CommandLine, AnythingElseIsRefusedWithStatus2AndNamed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string refusal; // the first line on standard error
    };
    // With two arguments the table fixes which one is named: the first if it is unknown, as in
    // 'ignored', otherwise the one after the option. Unprintable bytes are replaced one for one,
    // so ESC gives one question mark and the pair C2 9B gives two. A name of 300 letters is
    // repeated uncut.
    const Case cases[] = {
        {{"--hlep"}, "newgame: unrecognized argument '--hlep'\n"},
        {{"-H"}, "newgame: unrecognized argument '-H'\n"},
        {{"-x"}, "newgame: unrecognized argument '-x'\n"},
        {{"--"}, "newgame: unrecognized argument '--'\n"},
        {{""}, "newgame: unrecognized argument ''\n"},
        {{"."}, "newgame: unrecognized argument '.'\n"},
        {{"/srv/game"}, "newgame: unrecognized argument '/srv/game'\n"},
        {{"help"}, "newgame: unrecognized argument 'help'\n"},
        {{"-version"}, "newgame: unrecognized argument '-version'\n"},
        {{"ignored", "-x"}, "newgame: unrecognized argument 'ignored'\n"},
        // An option is taken only alone.
        {{"--help", "--version"}, "newgame: extra argument '--version'\n"},
        {{"--version", "extra"}, "newgame: extra argument 'extra'\n"},
        // A control sequence in a name never reaches the terminal.
        {{"WISP\x1b[2J\xc2\x9b.DAT"}, "newgame: unrecognized argument 'WISP?[2J??.DAT'\n"},
        {{std::string(300, 'a')},
         "newgame: unrecognized argument '" + std::string(300, 'a') + "'\n"},
    };
    for (const Case& c : cases) {
        // The refusal labels the case because the raw argument may hold control bytes.
        SCOPED_TRACE(c.refusal);
        ScratchDirectory dir;
        const auto files = lay_out_game(dir.path());
        const ProgramRun run = run_with(dir.path(), c.arguments);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.refusal + TRY_HELP);
        expect_game_untouched(dir.path(), files);
    }
}

TEST(CommandLine, AnswerThatCannotBeWrittenSaysWhyWithStatus1) {
    struct Case {
        const char* redirection;
        std::string error;
    };
    // Writing to /dev/full fails with ENOSPC, while >&- closes standard output, so that a write
    // meets EBADF.
    const Case cases[] = {
        {">/dev/full", "newgame: write error: No space left on device\n"},
        {">&-", "newgame: write error: Bad file descriptor\n"},
    };
    // One directory serves all four runs, two redirections times two options, since none of them
    // may change it.
    ScratchDirectory dir;
    const auto files = lay_out_game(dir.path());
    for (const Case& c : cases) {
        for (const char* word : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(word) + " " + c.redirection);
            // The shell applies the redirection and then becomes the program. The last "sh" fills
            // $0, otherwise the program's own path would be taken for it and be lost from "$@".
            const ProgramRun run = run_newgame(
                {.directory = dir.path(),
                 .frozen_time = std::nullopt,
                 .command_prefix = {"sh", "-c", std::string("exec \"$@\" ") + c.redirection, "sh"},
                 .arguments = {word}});
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.errors, c.error);
        }
    }
    expect_game_untouched(dir.path(), files);
}

} // namespace
} // namespace newgame::testing
