// Every system call that the run makes on a game file is made to fail, one run per call, in
// the manner of SQLite's I/O-error tests. A good run is traced once with strace; then each of
// its calls on a game file fails with EIO, and each write also with ENOSPC, in a run of its
// own from the same old game at the same frozen time. Each run must stop with the report and
// the exit status of its failure, and leave every file exactly as replaying the good run's
// calls up to the failing one onto the old files makes it; a failure of a call that the run
// may pass over (a call that only looks, see failure_may_be_ignored) may instead leave
// exactly the good run's output and files. Nothing here knows the order or the number of
// the run's calls: all of it comes from the good run's trace.
#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "game_model.hpp"
#include "old_game.hpp"
#include "program_run.hpp"
#include "strace_replay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace newgame::testing {
namespace {

namespace fs = std::filesystem;

// The interpreter would only add calls and output of its own; a harmless program lets the
// run go on to its files. strace without -f does not follow it anyway.
constexpr const char* QUIET_INTERPRETER = "COMSPEC=/bin/true";

const std::set<std::string> TEXT_FILES = {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"};

// The failure each injected error must end in.
struct ExpectedFailure {
    const char* error;
    FailureCode code;
};
constexpr ExpectedFailure DEVICE_IO_ERROR = {"EIO", FailureCode::device_io_error};
constexpr ExpectedFailure DISK_FULL = {"ENOSPC", FailureCode::disk_full};

// ---------------------------------------------------------------------------------------
// The old game every run starts from.

const Files& traced_old_game() {
    static const Files files = {
        {"BULLETIN.WAL", "Old news one\r\nOld news two\r\nOld news three\r\n"},
        {"PLAYER.IDX", "PLAYER ONE\r\nPLAYER TWO\r\nPLAYER THREE\r\nPLAYER FOUR\r\n"},
        {"LOCATION.DAT", random_bytes(200 * RECORD, 9)},
        {"ASCI-MAP", "ROOM 1 old line\r\nROOM 2 old line\r\nROOM 3 old line\r\n"},
    };
    return files;
}

// The directories the runs start from: an old game, and nothing at all, where the location
// file is created first.
enum class Start : std::uint8_t { old_game, empty_directory };

const Files& files_at_start(Start start) {
    static const Files nothing;
    return start == Start::old_game ? traced_old_game() : nothing;
}

// ---------------------------------------------------------------------------------------
// Running newgame under strace.

// libfaketime names its shared memory after the process id and, as newgame ends without
// running its destructors, leaves it behind in /dev/shm. A later run that gets the same
// process id then meets the old one and makes other calls than the good run did. Each of
// root's runs therefore gets a /dev/shm of its own, and a normal user's the test process's
// own clock state.
std::vector<std::string> traced_with(const fs::path& trace, const std::vector<std::string>& more) {
    std::vector<std::string> words = private_shared_memory();
    // A bound, not a measure: a run that hangs is killed and fails its checks.
    words.insert(words.end(), {"timeout", "--kill-after=10", HANG_SECONDS, "strace", "-o",
                               trace.string(), "-xx", "-s", "65536"});
    words.insert(words.end(), more.begin(), more.end());
    // The preload and the frozen clock go to newgame alone, not to strace.
    words.insert(words.end(), {"-E", "LD_PRELOAD=" + faketime_library().string(), "-E",
                               std::string("FAKETIME=") + FROZEN_TIME, "-E", "TZ=UTC"});
    if (const std::optional<std::string> shared = shared_clock_entry(); shared) {
        words.insert(words.end(), {"-E", *shared});
    }
    return words;
}

ProgramRun run_traced(const fs::path& dir, const fs::path& trace,
                      const std::vector<std::string>& strace_options) {
    return run_newgame({.directory = dir,
                        .frozen_time = std::nullopt,
                        .environment = {QUIET_INTERPRETER},
                        .command_prefix = traced_with(trace, strace_options)});
}

// Empty when newgame can be traced here as these tests trace it, else why not.
const std::string& why_runs_cannot_be_traced() {
    static const std::string why = [] {
        if (!has_strace()) {
            return std::string("strace is not installed");
        }
        if (run_command({"strace", "-o", "/dev/null", "true"}) != 0) {
            return std::string("strace cannot trace here (ptrace refused)");
        }
        std::vector<std::string> probe = private_shared_memory();
        probe.insert(probe.end(), {"strace", "-o", "/dev/null", "true"});
        if (run_command(probe) != 0) {
            return std::string("cannot give a traced run a /dev/shm of its own (unshare, mount)");
        }
        return std::string();
    }();
    return why;
}

struct TracedRun {
    Files before;       // what the directory held
    fs::path directory; // where it ran: its absolute paths name the game files too
    ProgramRun run;
    std::vector<Call> calls;
    std::vector<std::size_t> game_calls; // indices into calls
    Files files;                         // what it left
};

TracedRun trace_good_run(Start start) {
    TracedRun result;
    ScratchDirectory dir;
    ScratchDirectory traces;
    result.before = files_at_start(start);
    write_files(dir.path(), result.before);
    result.directory = dir.path();
    result.run = run_traced(dir.path(), traces / "good", {});
    result.calls = parse_trace(read_file(traces / "good"));
    result.files = files_in(dir.path());
    Replay replay{dir.path(), result.before, {}};
    for (std::size_t i = 0; i < result.calls.size(); ++i) {
        if (concerned_object(replay, result.calls[i])) {
            result.game_calls.push_back(i);
        }
        apply_call(replay, result.calls[i], i);
    }
    return result;
}

// Traced once for each start, then shared by every test of the process.
const TracedRun& traced_good_run(Start start) {
    static std::map<Start, TracedRun> runs;
    auto found = runs.find(start);
    if (found == runs.end()) {
        found = runs.emplace(start, trace_good_run(start)).first;
    }
    return found->second;
}

Replay replay_before(const TracedRun& good, std::size_t failing) {
    return replay_calls(good.directory, good.before, good.calls, failing);
}

// The lines of a text, each with its CR LF; an unended last line is left out.
std::vector<std::string> lines_with_crlf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start + 2));
    }
    return lines;
}

// The files a run failing at this call of the good run must leave.
Files expected_after_failure(const TracedRun& good, std::size_t failing) {
    Replay replay = replay_before(good, failing);
    const Call& failing_call = good.calls[failing];
    // The failure stop writes out the text still held for a text file that is open: it is
    // the beginning of the text the good run writes to that file later, one line for each
    // room record read since the file was opened (the map is the only text that grows
    // between its opening and its writing). A failing write of that text is no such case:
    // its text was already taken off the file.
    for (const auto& [fd, file] : replay.descriptors) {
        if (TEXT_FILES.count(file->name) == 0 ||
            (WRITING_CALLS.count(failing_call.name) != 0 &&
             number_argument(failing_call.arguments.at(0)) == fd)) {
            continue;
        }
        std::size_t rooms_read = 0;
        Replay walk{good.directory, good.before, {}};
        for (std::size_t i = 0; i < failing; ++i) {
            const Call& call = good.calls[i];
            const auto object = concerned_object(walk, call);
            if (i > file->opened_at && object == "LOCATION.DAT" && call.result > 0 &&
                (call.name == "read" || call.name == "pread64")) {
                ++rooms_read;
            }
            apply_call(walk, call, i);
        }
        std::string later_text;
        std::optional<std::uint64_t> offset;
        for (std::size_t i = failing; i < good.calls.size(); ++i) {
            const Call& call = good.calls[i];
            if (call.arguments.empty() || number_argument(call.arguments[0]) != fd) {
                continue;
            }
            if (call.name == "close") {
                break;
            }
            if (call.name == "write" || call.name == "pwrite64") {
                if (!offset) {
                    offset =
                        call.name == "pwrite64"
                            ? static_cast<std::uint64_t>(*number_argument(call.arguments.at(3)))
                            : file->position;
                }
                later_text += string_bytes(call.arguments.at(1));
            }
        }
        const std::vector<std::string> lines = lines_with_crlf(later_text);
        std::string held;
        for (std::size_t line = 0; line < rooms_read && line < lines.size(); ++line) {
            held += lines[line];
        }
        if (!held.empty()) {
            store_bytes(replay.files[file->name], *offset, held);
        }
    }
    return existing(replay.files);
}

// Which failures the run may pass over. Such a run must then be exactly a good run; it may
// also stop with the report, and then its files must be as replayed, like any other.
// - A close of a descriptor through which nothing was written or truncated: it cannot lose
//   a byte of any file. (A close of a file that was written through must be reported: its
//   data may not have been stored.)
// - A look (status, link target) at a game file by its name, an opening with O_PATH, and a
//   look through such a descriptor: nothing can be read or written through them. A name is
//   looked at so before the run opens it; when the look fails, the identity of the file is
//   unknown and the real opening looks again, or reports.
// - An opening of the game directory for reading: nothing can be written through it.
// Every other call stays strict: an opening for access, a read, a write, a truncation, a
// look through a descriptor opened for access, and a close of a written descriptor.
bool failure_may_be_ignored(const TracedRun& good, std::size_t failing) {
    const Call& call = good.calls[failing];
    const Replay replay = replay_before(good, failing);
    if (OPENING_CALLS.count(call.name) != 0) {
        const std::string& flags = opening_flags(call);
        return has_flag(flags, "O_PATH") ||
               (concerned_object(replay, call) == GAME_DIRECTORY && has_flag(flags, "O_RDONLY"));
    }
    const auto file = call.arguments.empty() ? nullptr : tracked_file(replay, call.arguments[0]);
    if (LOOKING_CALLS.count(call.name) != 0 && (!file || file->name == GAME_DIRECTORY)) {
        return true; // a look by name: the call reached here because it names a game file
    }
    if (!file) {
        return false;
    }
    if (call.name == "close") {
        return !file->changed_through;
    }
    if (LOOKING_CALLS.count(call.name) != 0) {
        return file->path_only;
    }
    return false;
}

struct Injection {
    std::size_t call; // index into the good run's calls
    ExpectedFailure failure;
};

std::vector<Injection> every_injection(const TracedRun& good) {
    std::vector<Injection> injections;
    for (const std::size_t index : good.game_calls) {
        injections.push_back({index, DEVICE_IO_ERROR});
        if (WRITING_CALLS.count(good.calls[index].name) != 0) {
            injections.push_back({index, DISK_FULL});
        }
    }
    return injections;
}

void check_injection(const TracedRun& good, const Injection& injection) {
    const Call& target = good.calls[injection.call];
    const std::string when = std::to_string(target.occurrence);
    const std::string what = std::string(injection.failure.error) + " into " + target.name +
                             " number " + when + ": " + signature(target);
    ScratchDirectory dir;
    ScratchDirectory traces;
    write_files(dir.path(), good.before);
    const ProgramRun run = run_traced(
        dir.path(), traces / "fault",
        {"-e", "trace=" + target.name, "-e",
         "inject=" + target.name + ":error=" + injection.failure.error + ":when=" + when});

    // The failure met the very call it was meant for.
    std::vector<std::string> injected;
    for (const Call& call : parse_trace(read_file(traces / "fault"))) {
        if (call.injected) {
            injected.push_back(signature(call));
        }
    }
    ASSERT_EQ(injected, std::vector<std::string>{signature(target)}) << what;

    const Files files = files_in(dir.path());
    if (failure_may_be_ignored(good, injection.call) && run.exit_status == 0) {
        EXPECT_EQ(run.output, good.run.output) << what;
        expect_same_files(files, good.files, what);
        return;
    }
    SCOPED_TRACE(what);
    // The quiet interpreter says nothing before the report.
    expect_failure_anywhere(run, injection.failure.code, "");
    EXPECT_EQ(run.errors, "") << what;
    expect_same_files(files, expected_after_failure(good, injection.call), what);
}

void skip_without_strace() {
    if (!why_runs_cannot_be_traced().empty()) {
        GTEST_SKIP() << why_runs_cannot_be_traced();
    }
}

std::string start_name(Start start) {
    return start == Start::old_game ? "OldGame" : "EmptyDirectory";
}

void PrintTo(Start start, std::ostream* out) {
    *out << start_name(start);
}

class GoodRunTrace : public ::testing::TestWithParam<Start> {
  protected:
    void SetUp() override { skip_without_strace(); }
};

TEST_P(GoodRunTrace, TouchesEveryGameFile) {
    const TracedRun& good = traced_good_run(GetParam());
    EXPECT_EQ(good.run.exit_status, 0);
    EXPECT_EQ(good.run.output, "");
    std::set<std::string> touched;
    Replay replay{good.directory, good.before, {}};
    for (std::size_t i = 0; i < good.calls.size(); ++i) {
        if (const auto object = concerned_object(replay, good.calls[i])) {
            touched.insert(*object);
        }
        apply_call(replay, good.calls[i], i);
    }
    for (const char* name : RUN_FILES) {
        EXPECT_EQ(touched.count(name), 1U) << "no traced call on " << name;
    }
}

// The replay is what every expectation rests on: the whole good run replayed onto the
// files it started from must give exactly the files the good run left.
TEST_P(GoodRunTrace, ReplayOfTheWholeRunGivesItsFiles) {
    const TracedRun& good = traced_good_run(GetParam());
    ASSERT_FALSE(good.calls.empty());
    const Replay replay = replay_before(good, good.calls.size());
    expect_same_files(existing(replay.files), good.files, "the whole good run replayed");
    // And the run did change every file, so the replay had something to show.
    for (const char* name : RUN_FILES) {
        ASSERT_EQ(good.files.count(name), 1U) << name;
        EXPECT_NE(good.files.at(name),
                  good.before.count(name) != 0 ? good.before.at(name) : std::nullopt)
            << name;
    }
}

// What the replay rests on is itself held to the tests' model of a good run: the files the
// traced run left, and the world after each of its writes, are the model's, so that every
// prefix the injections compare with has the content the rules give.
TEST_P(GoodRunTrace, EachWriteLeavesTheModelsFiles) {
    const TracedRun& good = traced_good_run(GetParam());
    ASSERT_FALSE(good.calls.empty());
    ModelFiles old;
    for (const auto& [name, bytes] : good.before) {
        if (bytes) {
            old[name] = *bytes;
        }
    }
    Files expected;
    for (const auto& [name, bytes] : model_files(FROZEN_TIME, old)) {
        expected[name] = bytes;
    }
    expect_same_files(existing(good.files), expected, "the good run beside the model");

    // The world after each of the model's record writes, in the run's order.
    const ModelRun& model = model_run();
    std::vector<std::string> worlds;
    for (std::size_t step = 0; step < model.steps.size(); ++step) {
        if (model.steps[step].kind == StepKind::writes &&
            std::string(model.steps[step].file) == "LOCATION.DAT") {
            worlds.push_back(files_after_steps(old, model.steps, step + 1).at("LOCATION.DAT"));
        }
    }
    Replay replay{good.directory, good.before, {}};
    std::size_t world_writes = 0;
    for (std::size_t i = 0; i < good.calls.size(); ++i) {
        const Call& call = good.calls[i];
        const std::optional<std::string> object = concerned_object(replay, call);
        apply_call(replay, call, i);
        if (!object || !WRITING_CALLS.contains(call.name) || call.result <= 0) {
            continue;
        }
        const std::optional<std::string>& now = replay.files[*object];
        ASSERT_TRUE(now) << call.line;
        if (*object == "LOCATION.DAT") {
            ASSERT_LT(world_writes, worlds.size())
                << "a write the model does not make: " << call.line;
            EXPECT_EQ(*now, worlds[world_writes]) << "world write " << world_writes + 1;
            ++world_writes;
        } else {
            // A text file is written from its start: what is there is the start of its text.
            EXPECT_EQ(expected.at(*object)->rfind(*now, 0), 0U) << call.line;
        }
    }
    EXPECT_EQ(world_writes, worlds.size());
}

// A position that the system refuses to move to (EINVAL from a positional read or write)
// is the location file's "Bad record number", and an access error on a text file: the
// first such call of each kind fails.
TEST_P(GoodRunTrace, RefusedPositionIsBadRecordNumberOnTheLocationFileOnly) {
    const TracedRun& good = traced_good_run(GetParam());
    struct Target {
        const char* call;
        bool location_file;
        FailureCode code;
    };
    const Target targets[] = {
        {"pread64", true, FailureCode::bad_record_number},
        {"pwrite64", true, FailureCode::bad_record_number},
        {"pwrite64", false, FailureCode::path_file_access_error},
    };
    for (const Target& target : targets) {
        std::optional<std::size_t> first;
        for (const std::size_t index : good.game_calls) {
            const Call& call = good.calls[index];
            if (call.name != target.call) {
                continue;
            }
            const Replay replay = replay_before(good, index);
            const auto file = tracked_file(replay, call.arguments.at(0));
            if (file && (file->name == "LOCATION.DAT") == target.location_file) {
                first = index;
                break;
            }
        }
        ASSERT_TRUE(first) << target.call << (target.location_file ? " of the location file" : "");
        check_injection(good, {*first, {"EINVAL", target.code}});
    }
}

INSTANTIATE_TEST_SUITE_P(Start, GoodRunTrace,
                         ::testing::Values(Start::old_game, Start::empty_directory),
                         [](const auto& param_info) { return start_name(param_info.param); });

// The injections are spread over several test cases, so that ctest runs them side by side.
constexpr std::size_t SHARDS = 12;

class EveryCallFails : public ::testing::TestWithParam<std::tuple<Start, std::size_t>> {
  protected:
    void SetUp() override { skip_without_strace(); }
};

TEST_P(EveryCallFails, ReportExitStatusAndEveryFileAsReplayed) {
    const auto [start, shard] = GetParam();
    const TracedRun& good = traced_good_run(start);
    ASSERT_EQ(good.run.exit_status, 0);
    const std::vector<Injection> injections = every_injection(good);
    ASSERT_FALSE(injections.empty());
    for (std::size_t i = shard; i < injections.size(); i += SHARDS) {
        check_injection(good, injections[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Start, EveryCallFails,
                         ::testing::Combine(::testing::Values(Start::old_game,
                                                              Start::empty_directory),
                                            ::testing::Range(std::size_t{0}, SHARDS)),
                         [](const auto& param_info) {
                             return start_name(std::get<0>(param_info.param)) + "Shard" +
                                    std::to_string(std::get<1>(param_info.param));
                         });

} // namespace
} // namespace newgame::testing
