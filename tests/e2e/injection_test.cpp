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
#include "old_game.hpp"
#include "program_run.hpp"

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

const std::set<std::string> GAME_FILES(RUN_FILES.begin(), RUN_FILES.end());
const std::set<std::string> TEXT_FILES = {"BULLETIN.WAL", "PLAYER.IDX", "ASCI-MAP"};
// The directory itself, for calls on it (a lock on the game directory, say).
const std::string GAME_DIRECTORY = ".";

// Calls that open something and give a new descriptor.
const std::set<std::string> OPENING_CALLS = {"open", "openat", "openat2", "creat"};
// Calls that fill a buffer from a file.
const std::set<std::string> READING_CALLS = {"read", "pread64", "readv", "preadv", "preadv2"};
// Calls that store bytes into a file.
const std::set<std::string> WRITING_CALLS = {"write", "pwrite64", "writev", "pwritev", "pwritev2"};
const std::set<std::string> DUPLICATING_CALLS = {"dup", "dup2", "dup3"};

// The failure each injected error must end in.
struct ExpectedFailure {
    const char* error;
    FailureCode code;
};
constexpr ExpectedFailure DEVICE_IO_ERROR = {"EIO", FailureCode::device_io_error};
constexpr ExpectedFailure DISK_FULL = {"ENOSPC", FailureCode::disk_full};

// ---------------------------------------------------------------------------------------
// The old game every run starts from.

using Files = std::map<std::string, std::optional<std::string>>;

const Files& old_game_files() {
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
    return start == Start::old_game ? old_game_files() : nothing;
}

void write_game(const fs::path& dir, const Files& files) {
    for (const auto& [name, bytes] : files) {
        if (bytes) {
            write_file(dir / name, *bytes);
        }
    }
}

// Every file of the directory with its bytes; a game file that is missing is absent.
Files files_in(const fs::path& dir) {
    Files files;
    for (const std::string& name : directory_listing(dir)) {
        files[name] =
            fs::is_regular_file(dir / name) ? std::optional(read_file(dir / name)) : std::nullopt;
    }
    return files;
}

Files existing(const Files& files) {
    Files present;
    for (const auto& [name, bytes] : files) {
        if (bytes) {
            present[name] = bytes;
        }
    }
    return present;
}

// Names where two sets of files differ, and the first byte at which they do.
void expect_same_files(const Files& actual, const Files& expected, const std::string& what) {
    std::set<std::string> names;
    for (const Files* files : {&actual, &expected}) {
        for (const auto& entry : *files) {
            names.insert(entry.first);
        }
    }
    for (const std::string& name : names) {
        const auto found = actual.find(name);
        const auto wanted = expected.find(name);
        if (found == actual.end() || wanted == expected.end() || !found->second ||
            !wanted->second) {
            EXPECT_TRUE(found != actual.end() && wanted != expected.end() &&
                        found->second.has_value() == wanted->second.has_value())
                << what << ": " << name << (found == actual.end() ? " is missing" : " is there")
                << (wanted == expected.end() ? " and should not be" : "");
            continue;
        }
        const std::string& bytes = *found->second;
        const std::string& want = *wanted->second;
        const auto differ = std::mismatch(bytes.begin(), bytes.end(), want.begin(), want.end());
        EXPECT_TRUE(bytes == want)
            << what << ": " << name << " holds " << bytes.size() << " bytes, " << want.size()
            << " expected, first difference at " << (differ.first - bytes.begin());
    }
}

// ---------------------------------------------------------------------------------------
// strace's output, one call a line: name(arguments) = result.

struct Call {
    std::string name;
    std::vector<std::string> arguments; // as strace prints them
    long long result = -1;
    bool injected = false;
    int occurrence = 0; // among the calls of this name, from 1, as when= counts them
    std::string line;
};

// Splits at the commas that stand outside quotes and brackets.
std::vector<std::string> split_arguments(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        if (c == ' ' && current.empty()) {
            continue;
        }
        current += c;
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

// The index of the parenthesis that closes the argument list opened at `open`.
std::size_t closing_parenthesis(const std::string& line, std::size_t open) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == '}' || c == ']') && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

std::vector<Call> parse_trace(const std::string& text) {
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Signals ("--- SIGCHLD ...") and the end ("+++ exited with 0 +++") are no calls.
        const std::size_t open = line.find('(');
        if (line.empty() || line[0] == '-' || line[0] == '+' || open == std::string::npos) {
            continue;
        }
        const std::size_t close = closing_parenthesis(line, open);
        if (close == std::string::npos) {
            ADD_FAILURE() << "a trace line cut short: " << line;
            continue;
        }
        Call call;
        call.name = line.substr(0, open);
        call.arguments = split_arguments(line.substr(open + 1, close - open - 1));
        const std::size_t equals = line.find("= ", close);
        if (equals != std::string::npos) {
            const std::string result = line.substr(equals + 2);
            call.result = result[0] == '?' ? -1 : std::stoll(result, nullptr, 0);
        }
        call.injected = line.find("(INJECTED)", close) != std::string::npos;
        call.occurrence = ++seen[call.name];
        call.line = line;
        calls.push_back(std::move(call));
    }
    return calls;
}

bool is_string(const std::string& argument) {
    return argument.size() >= 2 && argument.front() == '"';
}

// The bytes of a string as strace prints it (with -xx every byte is \xNN).
std::string string_bytes(const std::string& argument) {
    EXPECT_EQ(argument.back(), '"') << "a string that strace cut short: " << argument;
    std::string bytes;
    for (std::size_t i = 1; i + 1 < argument.size(); ++i) {
        const char c = argument[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        const char kind = argument[++i];
        if (kind == 'x') {
            bytes += static_cast<char>(std::stoi(argument.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (kind >= '0' && kind <= '7') {
            std::size_t length = 1;
            while (length < 3 && argument[i + length] >= '0' && argument[i + length] <= '7') {
                ++length;
            }
            bytes += static_cast<char>(std::stoi(argument.substr(i, length), nullptr, 8));
            i += length - 1;
        } else {
            const std::map<char, char> escapes = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                                  {'v', '\v'}, {'f', '\f'}, {'\\', '\\'},
                                                  {'"', '"'}};
            bytes += escapes.count(kind) != 0 ? escapes.at(kind) : kind;
        }
    }
    return bytes;
}

std::optional<long long> number(const std::string& argument) {
    if (argument.empty() || (argument[0] != '-' && (argument[0] < '0' || argument[0] > '9'))) {
        return std::nullopt;
    }
    return std::stoll(argument, nullptr, 0);
}

bool has_flag(const std::string& flags, const std::string& flag) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = flags.find_first_of("|,} ", start);
        const std::string word = flags.substr(start, bar - start);
        if (word == flag || word == "flags=" + flag || word == "{flags=" + flag) {
            return true;
        }
        if (bar == std::string::npos) {
            return false;
        }
        start = bar + 1;
    }
}

// What the call shows of itself, without what only its outcome fills in: addresses, the
// buffer a read fills and the structures a call gives back. A failing call and the same
// call succeeding show the same.
std::string signature(const Call& call) {
    std::string text = call.name + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const std::string& argument = call.arguments[i];
        const bool filled = argument.starts_with("0x") || argument.starts_with("{") ||
                            argument.starts_with("[") ||
                            (is_string(argument) && READING_CALLS.count(call.name) != 0);
        text += (i > 0 ? ", " : "") + (filled ? std::string("*") : argument);
    }
    return text + ")";
}

// ---------------------------------------------------------------------------------------
// Replaying traced calls onto files held in memory.

struct OpenFile {
    std::string name; // a game file or GAME_DIRECTORY
    std::uint64_t position = 0;
    bool append = false;
    bool changed_through = false; // anything written or truncated through this descriptor
    bool path_only = false;       // opened with O_PATH: it can only be looked at
    std::size_t opened_at = 0;    // index of the opening call in the trace
};

struct Replay {
    fs::path directory;
    Files files;
    std::map<long long, std::shared_ptr<OpenFile>> descriptors;
};

// The game file (or the game directory) a path names, if any.
std::optional<std::string> game_object_of_path(const Replay& replay, const std::string& path) {
    std::string name = path;
    if (name.starts_with(replay.directory.string() + "/")) {
        name = name.substr(replay.directory.string().size() + 1);
    } else if (name == replay.directory.string()) {
        name = ".";
    }
    while (name.starts_with("./")) {
        name = name.substr(2);
    }
    if (name == "." || name.empty() || name == "./") {
        return GAME_DIRECTORY;
    }
    if (GAME_FILES.count(name) != 0) {
        return name;
    }
    return std::nullopt;
}

std::shared_ptr<OpenFile> tracked(const Replay& replay, const std::string& argument) {
    const std::optional<long long> fd = number(argument);
    if (!fd) {
        return nullptr;
    }
    const auto found = replay.descriptors.find(*fd);
    return found == replay.descriptors.end() ? nullptr : found->second;
}

// The game object a call concerns: by its descriptor, or by the path it names (taken
// relative to a descriptor of the game directory, or a descriptor reopened through /proc).
std::optional<std::string> concerned(const Replay& replay, const Call& call) {
    std::optional<std::string> path;
    // The *at calls name their path after a directory descriptor; the others name it first.
    const bool relative_call =
        call.name != "creat" &&
        (call.name.ends_with("at") || call.name.ends_with("at2") || call.name == "statx");
    const std::size_t path_index = relative_call ? 1 : 0;
    const bool takes_data =
        READING_CALLS.count(call.name) != 0 || WRITING_CALLS.count(call.name) != 0;
    if (!takes_data && path_index < call.arguments.size() &&
        is_string(call.arguments[path_index])) {
        path = string_bytes(call.arguments[path_index]);
    }
    if (!takes_data && !path && !call.arguments.empty() && is_string(call.arguments[0])) {
        path = string_bytes(call.arguments[0]); // access(), unlink(), stat() and the like
    }
    if (path && !path->empty()) {
        for (const char* prefix : {"/proc/self/fd/", "/dev/fd/"}) {
            if (path->starts_with(prefix)) {
                if (const auto file = tracked(replay, path->substr(std::string(prefix).size()))) {
                    return file->name;
                }
            }
        }
        const auto relative_to = path_index == 1 ? tracked(replay, call.arguments[0]) : nullptr;
        if (relative_to && relative_to->name == GAME_DIRECTORY && !path->starts_with("/")) {
            return game_object_of_path(replay, *path);
        }
        if (path_index == 1 && call.arguments[0] != "AT_FDCWD" && !path->starts_with("/")) {
            return std::nullopt; // relative to some other directory
        }
        return game_object_of_path(replay, *path);
    }
    if (!call.arguments.empty()) {
        if (const auto file = tracked(replay, call.arguments[0])) {
            return file->name;
        }
    }
    return std::nullopt;
}

void store(std::optional<std::string>& file, std::uint64_t offset, const std::string& bytes) {
    std::string& content = file ? *file : file.emplace();
    if (content.size() < offset + bytes.size()) {
        content.resize(offset + bytes.size(), '\0');
    }
    content.replace(offset, bytes.size(), bytes);
}

// Does what the traced call did, with the outcome strace saw, to the files in memory.
void apply(Replay& replay, const Call& call, std::size_t index) {
    const std::optional<std::string> object = concerned(replay, call);
    if (!object || call.result < 0) {
        if (call.name == "close") {
            // A failed close frees the descriptor on Linux all the same.
            if (const auto fd = number(call.arguments.at(0))) {
                replay.descriptors.erase(*fd);
            }
        }
        return;
    }
    const std::shared_ptr<OpenFile> file = tracked(replay, call.arguments.at(0));
    if (OPENING_CALLS.count(call.name) != 0) {
        const std::string flags = call.name == "open" || call.name == "creat"
                                      ? call.arguments.at(1)
                                      : call.arguments.at(2);
        auto opened = std::make_shared<OpenFile>();
        opened->name = *object;
        opened->append = has_flag(flags, "O_APPEND");
        opened->path_only = has_flag(flags, "O_PATH");
        opened->opened_at = index;
        if (*object != GAME_DIRECTORY && !has_flag(flags, "O_PATH")) {
            std::optional<std::string>& content = replay.files[*object];
            if (!content && (has_flag(flags, "O_CREAT") || call.name == "creat")) {
                content.emplace();
            }
            if ((has_flag(flags, "O_TRUNC") || call.name == "creat") &&
                !has_flag(flags, "O_RDONLY")) {
                content.emplace();
                opened->changed_through = true;
            }
        }
        replay.descriptors[call.result] = opened;
        return;
    }
    if (!file) {
        return; // a call by path only: stat, access and the like change no bytes
    }
    std::optional<std::string>& content = replay.files[file->name];
    const auto count = static_cast<std::size_t>(call.result);
    if (call.name == "write" || call.name == "pwrite64") {
        const std::string bytes = string_bytes(call.arguments.at(1)).substr(0, count);
        std::uint64_t offset = file->position;
        if (call.name == "pwrite64") {
            offset = static_cast<std::uint64_t>(*number(call.arguments.at(3)));
        } else if (file->append) {
            offset = content ? content->size() : 0;
        }
        store(content, offset, bytes);
        if (call.name == "write") {
            file->position = offset + count;
        }
        file->changed_through = true;
    } else if (call.name == "ftruncate") {
        const auto length = static_cast<std::size_t>(*number(call.arguments.at(1)));
        std::string& bytes = content ? *content : content.emplace();
        bytes.resize(length, '\0');
        file->changed_through = true;
    } else if (call.name == "read") {
        file->position += count;
    } else if (call.name == "lseek") {
        file->position = static_cast<std::uint64_t>(call.result);
    } else if (call.name == "close") {
        replay.descriptors.erase(*number(call.arguments.at(0)));
    } else if (DUPLICATING_CALLS.count(call.name) != 0 ||
               (call.name == "fcntl" && call.arguments.at(1).starts_with("F_DUPFD"))) {
        replay.descriptors[call.result] = file;
    }
    // Anything else (fstat, flock, fsync, ...) changes no bytes. A call that did and is not
    // known here shows up in ReplayOfTheWholeGoodRunGivesItsFiles.
}

// ---------------------------------------------------------------------------------------
// Running newgame under strace.

// libfaketime names its shared memory after the process id and, as newgame ends without
// running its destructors, leaves it behind in /dev/shm. A later run that gets the same
// process id then meets the old one and makes other calls than the good run did. Each run
// therefore gets a /dev/shm of its own.
std::vector<std::string> traced_with(const fs::path& trace, const std::vector<std::string>& more) {
    std::vector<std::string> words = private_shared_memory();
    // A bound, not a measure: a run that hangs is killed and fails its checks.
    words.insert(words.end(), {"timeout", "--kill-after=10", "120", "strace", "-o", trace.string(),
                               "-xx", "-s", "65536"});
    words.insert(words.end(), more.begin(), more.end());
    // The preload and the frozen clock go to newgame alone, not to strace.
    words.insert(words.end(), {"-E", "LD_PRELOAD=" + faketime_library().string(), "-E",
                               std::string("FAKETIME=") + FROZEN_TIME, "-E", "TZ=UTC"});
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
        if (run_command({"strace", "-V"}) != 0) {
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

struct GoodRun {
    Files before;       // what the directory held
    fs::path directory; // where it ran: its absolute paths name the game files too
    ProgramRun run;
    std::vector<Call> calls;
    std::vector<std::size_t> game_calls; // indices into calls
    Files files;                         // what it left
};

GoodRun traced_good_run(Start start) {
    GoodRun result;
    ScratchDirectory dir;
    ScratchDirectory traces;
    result.before = files_at_start(start);
    write_game(dir.path(), result.before);
    result.directory = dir.path();
    result.run = run_traced(dir.path(), traces / "good", {});
    result.calls = parse_trace(read_file(traces / "good"));
    result.files = files_in(dir.path());
    Replay replay{dir.path(), result.before, {}};
    for (std::size_t i = 0; i < result.calls.size(); ++i) {
        if (concerned(replay, result.calls[i])) {
            result.game_calls.push_back(i);
        }
        apply(replay, result.calls[i], i);
    }
    return result;
}

// Traced once for each start, then shared by every test of the process.
const GoodRun& good_run(Start start) {
    static std::map<Start, GoodRun> runs;
    auto found = runs.find(start);
    if (found == runs.end()) {
        found = runs.emplace(start, traced_good_run(start)).first;
    }
    return found->second;
}

Replay replay_before(const GoodRun& good, std::size_t failing) {
    Replay replay{good.directory, good.before, {}};
    for (std::size_t i = 0; i < failing; ++i) {
        apply(replay, good.calls[i], i);
    }
    return replay;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start + 2));
    }
    return lines;
}

// The files a run failing at this call of the good run must leave.
Files expected_after_failure(const GoodRun& good, std::size_t failing) {
    Replay replay = replay_before(good, failing);
    const Call& failing_call = good.calls[failing];
    // The failure stop writes out the text still held for a text file that is open: it is
    // the beginning of the text the good run writes to that file later, one line for each
    // room record read since the file was opened (the map is the only text that grows
    // between its opening and its writing). A failing write of that text is no such case:
    // its text was already taken off the file.
    for (const auto& [fd, file] : replay.descriptors) {
        if (TEXT_FILES.count(file->name) == 0 || (WRITING_CALLS.count(failing_call.name) != 0 &&
                                                  number(failing_call.arguments.at(0)) == fd)) {
            continue;
        }
        std::size_t rooms_read = 0;
        Replay walk{good.directory, good.before, {}};
        for (std::size_t i = 0; i < failing; ++i) {
            const Call& call = good.calls[i];
            const auto object = concerned(walk, call);
            if (i > file->opened_at && object == "LOCATION.DAT" && call.result > 0 &&
                (call.name == "read" || call.name == "pread64")) {
                ++rooms_read;
            }
            apply(walk, call, i);
        }
        std::string later_text;
        std::optional<std::uint64_t> offset;
        for (std::size_t i = failing; i < good.calls.size(); ++i) {
            const Call& call = good.calls[i];
            if (call.arguments.empty() || number(call.arguments[0]) != fd) {
                continue;
            }
            if (call.name == "close") {
                break;
            }
            if (call.name == "write" || call.name == "pwrite64") {
                if (!offset) {
                    offset = call.name == "pwrite64"
                                 ? static_cast<std::uint64_t>(*number(call.arguments.at(3)))
                                 : file->position;
                }
                later_text += string_bytes(call.arguments.at(1));
            }
        }
        const std::vector<std::string> lines = lines_of(later_text);
        std::string held;
        for (std::size_t line = 0; line < rooms_read && line < lines.size(); ++line) {
            held += lines[line];
        }
        if (!held.empty()) {
            store(replay.files[file->name], *offset, held);
        }
    }
    return existing(replay.files);
}

// Calls that give a file's status or a link's target, through a descriptor or by name.
const std::set<std::string> LOOKING_CALLS = {"fstat", "newfstatat", "statx", "readlinkat"};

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
bool failure_may_be_ignored(const GoodRun& good, std::size_t failing) {
    const Call& call = good.calls[failing];
    const Replay replay = replay_before(good, failing);
    if (OPENING_CALLS.count(call.name) != 0) {
        const std::string& flags = call.name == "open" || call.name == "creat"
                                       ? call.arguments.at(1)
                                       : call.arguments.at(2);
        return has_flag(flags, "O_PATH") ||
               (concerned(replay, call) == GAME_DIRECTORY && has_flag(flags, "O_RDONLY"));
    }
    const auto file = call.arguments.empty() ? nullptr : tracked(replay, call.arguments[0]);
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

std::vector<Injection> every_injection(const GoodRun& good) {
    std::vector<Injection> injections;
    for (const std::size_t index : good.game_calls) {
        injections.push_back({index, DEVICE_IO_ERROR});
        if (WRITING_CALLS.count(good.calls[index].name) != 0) {
            injections.push_back({index, DISK_FULL});
        }
    }
    return injections;
}

void check_injection(const GoodRun& good, const Injection& injection) {
    const Call& target = good.calls[injection.call];
    const std::string when = std::to_string(target.occurrence);
    const std::string what = std::string(injection.failure.error) + " into " + target.name +
                             " number " + when + ": " + signature(target);
    ScratchDirectory dir;
    ScratchDirectory traces;
    write_game(dir.path(), good.before);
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
    const GoodRun& good = good_run(GetParam());
    EXPECT_EQ(good.run.exit_status, 0);
    EXPECT_EQ(good.run.output, "");
    std::set<std::string> touched;
    Replay replay{good.directory, good.before, {}};
    for (std::size_t i = 0; i < good.calls.size(); ++i) {
        if (const auto object = concerned(replay, good.calls[i])) {
            touched.insert(*object);
        }
        apply(replay, good.calls[i], i);
    }
    for (const std::string& name : GAME_FILES) {
        EXPECT_EQ(touched.count(name), 1U) << "no traced call on " << name;
    }
}

// The replay is what every expectation rests on: the whole good run replayed onto the
// files it started from must give exactly the files the good run left.
TEST_P(GoodRunTrace, ReplayOfTheWholeRunGivesItsFiles) {
    const GoodRun& good = good_run(GetParam());
    ASSERT_FALSE(good.calls.empty());
    const Replay replay = replay_before(good, good.calls.size());
    expect_same_files(existing(replay.files), good.files, "the whole good run replayed");
    // And the run did change every file, so the replay had something to show.
    for (const std::string& name : GAME_FILES) {
        ASSERT_EQ(good.files.count(name), 1U) << name;
        EXPECT_NE(good.files.at(name),
                  good.before.count(name) != 0 ? good.before.at(name) : std::nullopt)
            << name;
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
    const GoodRun& good = good_run(start);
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
