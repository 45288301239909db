// The reading of strace's output and the replay of its calls, on which the injection tests
// rest, on traces recorded from real runs and on lines in strace's format for what those runs
// never do.
//
// traces/good_run.trace: `strace -o good_run.trace -xx -s 65536` of a good run at
// 2026-03-05 12:00:00 with COMSPEC=/bin/true, in a directory holding the old game of
// old_game() below, while another run held the runs' turn; trimmed to the loader's look at
// its files, the turn (one refusal, then the lock), the interpreter's end, and every call on
// the game files except the map's text and all but the first record writes and two record
// updates. traces/second_write_fails.trace: the same run with `-e trace=pwrite64 -e
// inject=pwrite64:error=EIO:when=2`.
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "strace_replay.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace newgame::testing {
namespace {

std::vector<Call> recorded(const char* name) {
    return parse_trace(read_file(std::filesystem::path(STRACE_TRACES_DIR) / name));
}

// What the recorded run started from.
const Files& old_game() {
    static const Files files = {
        {"BULLETIN.WAL", "Old news one\r\nOld news two\r\n"},
        {"PLAYER.IDX", "PLAYER ONE\r\n"},
        {"LOCATION.DAT", std::string(200 * RECORD, '7')},
        {"ASCI-MAP", "ROOM 1 old line\r\n"},
    };
    return files;
}

// The directory the recorded run ran in, as far as its trace can tell: it named every game
// file relative to its working directory.
const std::filesystem::path RECORDED_DIRECTORY = "/game";

TEST(RecordedTrace, EveryLineButSignalsAndTheEndIsACall) {
    const std::vector<Call> calls = recorded("good_run.trace");
    ASSERT_EQ(calls.size(), 70U); // 72 lines, one a signal, one the process's end
    EXPECT_EQ(calls.front().name, "access");
    EXPECT_EQ(string_bytes(calls.front().arguments.at(0)), "/etc/ld.so.preload");
    EXPECT_EQ(calls.front().arguments.at(1), "R_OK");
    EXPECT_EQ(calls.front().result, -1);
    EXPECT_EQ(calls.back().name, "exit_group");
    EXPECT_EQ(calls.back().result, -1); // "= ?": it never returned
    int opened = 0;
    for (const Call& call : calls) {
        EXPECT_FALSE(call.injected) << call.line;
        EXPECT_EQ(call.name.find_first_of("-+ "), std::string::npos) << call.line;
        if (call.name == "openat") {
            EXPECT_EQ(call.occurrence, ++opened) << call.line;
        }
    }
    EXPECT_EQ(opened, 12);
}

TEST(RecordedTrace, SignatureLeavesOutOnlyWhatTheOutcomeFillsIn) {
    const std::vector<Call> calls = recorded("good_run.trace");
    std::map<std::string, std::string> first_of;
    for (const Call& call : calls) {
        first_of.try_emplace(call.name, signature(call));
    }
    EXPECT_EQ(first_of.at("pread64"), "pread64(6, *, 33, 2310)");
    EXPECT_EQ(first_of.at("pwrite64"),
              "pwrite64(6, \"\\x4e\\x65\\x77\\x20\\x47\\x61\\x6d\\x65\\x20\\x53"
              "\\x74\\x61\\x72\\x74\\x65\\x64\\x20\\x4f\\x6e\\x20\\x30\\x33"
              "\\x2d\\x30\\x35\\x2d\\x32\\x30\\x32\\x36\\x0d\\x0a\", 32, 0)");
    EXPECT_EQ(first_of.at("newfstatat"), "newfstatat(3, \"\", *, AT_EMPTY_PATH)");
    EXPECT_EQ(first_of.at("wait4"), "wait4(30579, *, 0, NULL)");
    EXPECT_EQ(first_of.at("rt_sigaction"), "rt_sigaction(SIGINT, *, NULL, 8)");
}

TEST(RecordedTrace, InjectedFailureIsFoundAndMatchesTheGoodRunsCall) {
    const std::vector<Call> injected = recorded("second_write_fails.trace");
    ASSERT_EQ(injected.size(), 2U);
    EXPECT_FALSE(injected[0].injected);
    EXPECT_EQ(injected[0].result, 32);
    EXPECT_TRUE(injected[1].injected);
    EXPECT_EQ(injected[1].result, -1);
    EXPECT_EQ(injected[1].occurrence, 2);
    // The failed write is the good run's second write, the player index's text.
    std::vector<std::string> good_writes;
    for (const Call& call : recorded("good_run.trace")) {
        if (call.name == "pwrite64") {
            good_writes.push_back(signature(call));
        }
    }
    ASSERT_GE(good_writes.size(), 2U);
    EXPECT_EQ(signature(injected[1]), good_writes[1]);
    EXPECT_EQ(string_bytes(injected[1].arguments.at(1)), "THE SATELLITES ARE OUT TONIGHT\r\n");
}

TEST(RecordedTrace, OnlyTheCallsOnGameFilesConcernTheGame) {
    const std::vector<Call> calls = recorded("good_run.trace");
    Replay replay{RECORDED_DIRECTORY, old_game(), {}};
    std::map<std::string, int> calls_on;
    std::size_t first = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (const auto object = concerned_object(replay, calls[i])) {
            ++calls_on[*object];
            first = std::min(first, i);
        }
        apply_call(replay, calls[i], i);
    }
    // Not the loader's files, the lock in /run (named relative to a directory of its own),
    // or /proc/locks and the reads through its descriptor.
    ASSERT_LT(first, calls.size());
    EXPECT_EQ(calls[first].name, "newfstatat");
    EXPECT_EQ(string_bytes(calls[first].arguments.at(1)), "BULLETIN.WAL");
    EXPECT_EQ(calls_on,
              (std::map<std::string, int>{
                  {"BULLETIN.WAL", 7}, {"PLAYER.IDX", 7}, {"LOCATION.DAT", 24}, {"ASCI-MAP", 6}}));
    EXPECT_TRUE(replay.descriptors.empty());
}

TEST(RecordedTrace, ReplayOntoTheOldGameGivesWhatTheCallsWrote) {
    const std::vector<Call> calls = recorded("good_run.trace");
    std::string world = std::string(old_game().at("LOCATION.DAT").value());
    world.replace(0, 3 * RECORD,
                  std::string("0") + std::string(32, '0') + "8R1" + std::string(30, '0') + "8B" +
                      std::string(31, '0'));
    world.replace(2310, RECORD, "30101" + std::string(28, '0'));
    world.replace(3168, RECORD, "4B001" + std::string(28, '0'));
    const Files expected = {
        {"BULLETIN.WAL", "New Game Started On 03-05-2026\r\n"},
        {"PLAYER.IDX", "THE SATELLITES ARE OUT TONIGHT\r\n"},
        {"LOCATION.DAT", world},
        {"ASCI-MAP", ""}, // emptied; the trimmed trace keeps none of its text
    };
    expect_same_files(
        existing(replay_calls(RECORDED_DIRECTORY, old_game(), calls, calls.size()).files), expected,
        "the recorded run replayed");
    // Up to the failing call of the injected run: the bulletin wall written, the player
    // index emptied, the rest untouched.
    std::size_t second_write = 0;
    for (int writes = 0; writes < 2; ++second_write) {
        writes += calls[second_write].name == "pwrite64" ? 1 : 0;
    }
    Files stopped = old_game();
    stopped["BULLETIN.WAL"] = expected.at("BULLETIN.WAL");
    stopped["PLAYER.IDX"] = "";
    expect_same_files(
        existing(replay_calls(RECORDED_DIRECTORY, old_game(), calls, second_write - 1).files),
        stopped, "the recorded run up to its second write");
}

// strace's printed forms that the recorded runs do not show.
TEST(PrintedCall, ArgumentsStringsAndResults) {
    const std::vector<Call> calls = parse_trace(
        "write(1, \"a\\\"b\\\\c\\n\\0\\177\\x41\", 9) = 9\n"
        "ppoll([{fd=3, events=POLLIN}, {fd=4, events=POLLIN}], 2, NULL, NULL, 8) = 1 "
        "([{fd=3, revents=POLLIN}])\n"
        "openat(AT_FDCWD, \"a, (b\", O_RDONLY) = -1 ENOENT (No such file or directory)\n"
        "mmap(NULL, 4096, PROT_READ, MAP_PRIVATE, 3, 0) = 0x7f0000001000\n");
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_EQ(string_bytes(calls[0].arguments.at(1)), std::string("a\"b\\c\n\0\177A", 9));
    EXPECT_EQ(calls[1].arguments,
              (std::vector<std::string>{"[{fd=3, events=POLLIN}, {fd=4, events=POLLIN}]", "2",
                                        "NULL", "NULL", "8"}));
    EXPECT_EQ(calls[1].result, 1);
    EXPECT_EQ(calls[2].arguments.size(), 3U);
    EXPECT_EQ(string_bytes(calls[2].arguments.at(1)), "a, (b");
    EXPECT_EQ(calls[2].result, -1);
    EXPECT_EQ(calls[3].result, 0x7f0000001000LL);
    EXPECT_TRUE(has_flag("O_RDWR|O_CREAT|O_CLOEXEC", "O_CREAT"));
    EXPECT_FALSE(has_flag("O_RDWR|O_CREAT|O_CLOEXEC", "O_RDONLY"));
    EXPECT_TRUE(has_flag("{flags=O_RDONLY|O_PATH, mode=0}", "O_RDONLY"));
    EXPECT_TRUE(has_flag("{flags=O_RDONLY|O_PATH, mode=0}", "O_PATH"));
    EXPECT_FALSE(number_argument("AT_FDCWD"));
    EXPECT_EQ(number_argument("-100"), -100);
}

TEST(PrintedCall, LineOrStringCutShortFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(parse_trace("openat(AT_FDCWD, \"LOCATION.DAT\", O_RD\n"),
                            "a trace line cut short");
    EXPECT_NONFATAL_FAILURE(string_bytes("\"New Game\"..."), "a string that strace cut short");
}

// Calls another way of writing the files would make: positions, appending, duplicated
// descriptors, names relative to the game directory or through /proc, and failures.
TEST(ReplayedCall, PositionsDescriptorsAndNamesOfEveryKind) {
    const std::vector<Call> calls =
        parse_trace("openat(AT_FDCWD, \"/game\", O_RDONLY|O_DIRECTORY) = 3\n"
                    "openat(3, \"PLAYER.IDX\", O_WRONLY|O_CREAT|O_TRUNC, 0666) = 4\n"
                    "write(4, \"ONE\\r\\n\", 5) = 5\n"
                    "dup(4) = 5\n"
                    "write(5, \"TWO\\r\\n\", 5) = 5\n"
                    "lseek(4, 1, SEEK_SET) = 1\n"
                    "write(4, \"W\", 1) = 1\n"
                    "close(4) = 0\n"
                    "close(5) = -1 EIO (Input/output error)\n"
                    "write(5, \"lost\", 4) = 4\n"
                    "open(\"/game/BULLETIN.WAL\", O_WRONLY|O_APPEND) = 4\n"
                    "write(4, \"more\\r\\n\", 6) = 6\n"
                    "fcntl(4, F_DUPFD_CLOEXEC, 10) = 10\n"
                    "write(10, \"end\", 3) = 2\n"
                    "openat(AT_FDCWD, \"/proc/self/fd/10\", O_WRONLY|O_TRUNC) = 11\n"
                    "openat(AT_FDCWD, \"/elsewhere/ASCI-MAP\", O_WRONLY|O_TRUNC) = 12\n"
                    "openat(AT_FDCWD, \"/elsewhere\", O_RDONLY|O_DIRECTORY) = 14\n"
                    "openat(14, \"ASCI-MAP\", O_WRONLY|O_TRUNC) = 15\n"
                    "openat(AT_FDCWD, \"LOCATION.DAT\", O_RDONLY|O_CREAT|O_TRUNC, 0644) = 16\n"
                    "creat(\"./LOCATION.DAT\", 0644) = 13\n"
                    "pwrite64(13, \"R\", 1, 4) = 1\n"
                    "ftruncate(13, 3) = 0\n");
    Files before = {{"BULLETIN.WAL", "old\r\n"}, {"ASCI-MAP", "old map\r\n"}};
    const Replay replay = replay_calls("/game", before, calls, calls.size());
    EXPECT_EQ(replay.files.at("PLAYER.IDX"), "OWE\r\nTWO\r\n");
    // Emptied through /proc after its appended text, which went to the end.
    EXPECT_EQ(replay.files.at("BULLETIN.WAL"), "");
    EXPECT_EQ(replay.files.at("ASCI-MAP"), "old map\r\n"); // another directory's file
    EXPECT_EQ(replay.files.at("LOCATION.DAT"), std::string(3, '\0'));
    EXPECT_EQ(replay.descriptors.count(5), 0U); // a failed close frees the descriptor
    EXPECT_EQ(replay.descriptors.at(3)->name, GAME_DIRECTORY);
    EXPECT_EQ(replay.descriptors.at(10), replay.descriptors.at(4));
    EXPECT_TRUE(replay.descriptors.at(4)->append);
    EXPECT_TRUE(replay.descriptors.at(11)->changed_through);
    for (const long long other : {12, 14, 15}) {
        EXPECT_EQ(replay.descriptors.count(other), 0U) << other;
    }
    EXPECT_FALSE(replay.descriptors.at(16)->changed_through); // no truncation when read-only

    // Appending: before the emptying, the bulletin wall held its old text and both writes.
    std::size_t emptying = 0;
    while (calls[emptying].line.find("/proc/self/fd") == std::string::npos) {
        ++emptying;
    }
    EXPECT_EQ(replay_calls("/game", before, calls, emptying).files.at("BULLETIN.WAL"),
              "old\r\nmore\r\nen");
}

} // namespace
} // namespace newgame::testing
