/*
 * Turns the text that strace printed for a run into a list of calls and plays them onto file
 * contents held in memory, which gives the bytes of each game file as they stood before a chosen
 * call. parse_trace() cuts the text into calls, and replay_calls() hands them to apply_call(),
 * which asks concerned_object() which file or directory a call touches. The state they share is
 * the Replay: the bytes by file name, and a table from descriptor numbers to open files. Calls
 * must be applied in trace order from the first, since a descriptor number has a meaning only
 * through the opening that returned it. The helpers at the end load, store and compare such sets
 * of files, and report differences through GoogleTest.
 */
#include "strace_replay.hpp"

#include "file_helpers.hpp"
#include "game_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace newgame::testing {

namespace fs = std::filesystem;

// Stands for the game directory itself among the object names. An opening of it is tracked as a
// descriptor, so that later relative paths can be resolved, but gets no bytes.
const std::string GAME_DIRECTORY = ".";

const std::set<std::string> OPENING_CALLS = {"open", "openat", "openat2", "creat"};
const std::set<std::string> READING_CALLS = {"read", "pread64", "readv", "preadv", "preadv2"};
const std::set<std::string> WRITING_CALLS = {"write", "pwrite64", "writev", "pwritev", "pwritev2"};
const std::set<std::string> DUPLICATING_CALLS = {"dup", "dup2", "dup3"};
const std::set<std::string> LOOKING_CALLS = {"fstat", "newfstatat", "statx", "readlinkat"};

// ---------------------------------------------------------------------------------------
// strace's output.

std::vector<std::string> split_arguments(const std::string& text) {
    // Only a comma outside quotes and brackets separates arguments: 3, "a,b", {x=1, y=2} gives
    // three parts, not five. Quotes and escapes stay in the parts as strace wrote them, for
    // string_bytes() to decode.
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            // The escaped character is taken along with its backslash, so that \" does not end the
            // string.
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
        // Drops the blank after a separating comma; blanks within an argument stay.
        if (c == ' ' && current.empty()) {
            continue;
        }
        current += c;
    }
    // The last argument has no comma after it. An empty list gives no parts at all.
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

namespace {

// The index of the parenthesis that closes the argument list opened at `open`.
std::size_t closing_parenthesis(const std::string& line, std::size_t open) {
    // The scan starts on the opening parenthesis itself, so the depth is 1 after the first
    // character and returns to 0 at its partner. Parentheses in quoted strings do not count. The
    // result is npos when the line ends first.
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

} // namespace

// Each call must begin its line with its name: a process id in front would become part of the
// name, and no lookup by name would match.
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
            // Fails the test but goes on, so that the remaining lines are still parsed.
            ADD_FAILURE() << "a trace line cut short: " << line;
            continue;
        }
        Call call;
        call.name = line.substr(0, open);
        call.arguments = split_arguments(line.substr(open + 1, close - open - 1));
        // Searched only from the closing parenthesis on, because arguments may hold an equals sign
        // too.
        const std::size_t equals = line.find("= ", close);
        if (equals != std::string::npos) {
            const std::string result = line.substr(equals + 2);
            // Base 0 reads both decimal results and 0x addresses, and the conversion stops at the
            // first character that is no digit: "-1 ENOENT (...)" gives -1. A result shown as ?
            // counts as a failure.
            call.result = result[0] == '?' ? -1 : std::stoll(result, nullptr, 0);
        }
        call.injected = line.find("(INJECTED)", close) != std::string::npos;
        // Counted from 1 for each call name separately: the second write of a trace has occurrence
        // 2, however many other calls lie between.
        call.occurrence = ++seen[call.name];
        call.line = line;
        calls.push_back(std::move(call));
    }
    return calls;
}

// Looks at the opening quote only, so a string that strace cut short still counts as one and is
// reported by string_bytes().
bool is_string_argument(const std::string& argument) {
    return argument.size() >= 2 && argument.front() == '"';
}

std::string string_bytes(const std::string& argument) {
    EXPECT_EQ(argument.back(), '"') << "a string that strace cut short: " << argument;
    std::string bytes;
    // Runs between the two quotes. Each escape branch leaves i on the last character it used, and
    // the loop's own step moves past it.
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
            // An octal escape has one to three digits: \12 is a newline, and \1012 is the letter A
            // (octal 101) followed by the digit 2. The closing quote ends the digits at the
            // latest.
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

// Gives nothing for symbolic arguments such as AT_FDCWD or NULL and for strings, which is how
// tracked_file() tells that an argument is no descriptor. Base 0 also reads hexadecimal and octal
// forms.
std::optional<long long> number_argument(const std::string& argument) {
    if (argument.empty() || (argument[0] != '-' && (argument[0] < '0' || argument[0] > '9'))) {
        return std::nullopt;
    }
    return std::stoll(argument, nullptr, 0);
}

bool has_flag(const std::string& flags, const std::string& flag) {
    std::size_t start = 0;
    for (;;) {
        // Whole words are compared, never parts of them. The braces and "flags=" forms serve
        // openat2, whose flags stand in a structure: in {flags=O_RDWR|O_CREAT, resolve=0} the
        // first word is "{flags=O_RDWR".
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

// The flags follow the path, which is the first argument of open and the second of openat and
// openat2. For creat this is the mode, not flags, so callers must test for creat by name.
const std::string& opening_flags(const Call& call) {
    return call.name == "open" || call.name == "creat" ? call.arguments.at(1)
                                                       : call.arguments.at(2);
}

// Puts * for addresses, structures, arrays and the bytes that a read returned, so that calls can
// be compared without what may differ from run to run: read(3, "abc", 4096) becomes read(3, *,
// 4096). The bytes of a write stay.
std::string signature(const Call& call) {
    std::string text = call.name + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const std::string& argument = call.arguments[i];
        const bool filled = argument.starts_with("0x") || argument.starts_with("{") ||
                            argument.starts_with("[") ||
                            (is_string_argument(argument) &&
                             (READING_CALLS.count(call.name) != 0 || call.name == "getcwd"));
        text += (i > 0 ? ", " : "") + (filled ? std::string("*") : argument);
    }
    return text + ")";
}

// ---------------------------------------------------------------------------------------
// Replaying traced calls onto files held in memory.

std::optional<std::string> game_object_of_path(const Replay& replay, const std::string& path) {
    std::string name = path;
    if (name.starts_with(replay.directory.string() + "/")) {
        name = name.substr(replay.directory.string().size() + 1);
    } else if (name == replay.directory.string()) {
        name = ".";
    }
    // Strips repeated "./" as well, so that the spellings of one file give one name. The empty
    // name left of "./" means the directory.
    while (name.starts_with("./")) {
        name = name.substr(2);
    }
    if (name == "." || name.empty() || name == "./") {
        return GAME_DIRECTORY;
    }
    // Only exact names from RUN_FILES count; a file of the same name in another folder keeps its
    // folder in the name and does not match.
    if (std::find(RUN_FILES.begin(), RUN_FILES.end(), name) != RUN_FILES.end()) {
        return name;
    }
    return std::nullopt;
}

// Returns the shared open file, not a copy: duplicated descriptors point to one OpenFile and so
// move one position, as on Linux.
std::shared_ptr<OpenFile> tracked_file(const Replay& replay, const std::string& argument) {
    const std::optional<long long> fd = number_argument(argument);
    if (!fd) {
        return nullptr;
    }
    const auto found = replay.descriptors.find(*fd);
    return found == replay.descriptors.end() ? nullptr : found->second;
}

std::optional<std::string> concerned_object(const Replay& replay, const Call& call) {
    std::optional<std::string> path;
    // The *at calls name their path after a directory descriptor; the others name it first.
    const bool relative_call =
        call.name != "creat" &&
        (call.name.ends_with("at") || call.name.ends_with("at2") || call.name == "statx");
    // creat is excluded above because its name ends in "at" although its path comes first. fstat
    // matches that ending too, but has no string argument and is settled by its descriptor at the
    // end.
    const std::size_t path_index = relative_call ? 1 : 0;
    // Reads and writes are placed by their descriptor alone, so that file data is never taken for
    // a path.
    const bool takes_data =
        READING_CALLS.count(call.name) != 0 || WRITING_CALLS.count(call.name) != 0;
    if (!takes_data && path_index < call.arguments.size() &&
        is_string_argument(call.arguments[path_index])) {
        path = string_bytes(call.arguments[path_index]);
    }
    if (!takes_data && !path && !call.arguments.empty() && is_string_argument(call.arguments[0])) {
        path = string_bytes(call.arguments[0]); // access(), unlink(), stat() and the like
    }
    // An empty path, as in newfstatat(3, "", ..., AT_EMPTY_PATH), means the descriptor itself and
    // falls through to the lookup below.
    if (path && !path->empty()) {
        // Such a path names a file that is already open: the digits after the prefix are looked up
        // as a descriptor.
        for (const char* prefix : {"/proc/self/fd/", "/dev/fd/"}) {
            if (path->starts_with(prefix)) {
                if (const auto file =
                        tracked_file(replay, path->substr(std::string(prefix).size()))) {
                    return file->name;
                }
            }
        }
        const auto relative_to =
            path_index == 1 ? tracked_file(replay, call.arguments[0]) : nullptr;
        if (relative_to && relative_to->name == GAME_DIRECTORY && !path->starts_with("/")) {
            return game_object_of_path(replay, *path);
        }
        if (path_index == 1 && call.arguments[0] != "AT_FDCWD" && !path->starts_with("/")) {
            return std::nullopt; // relative to some other directory
        }
        // What is left is absolute or relative to the working directory, which is taken to be the
        // game directory.
        return game_object_of_path(replay, *path);
    }
    if (!call.arguments.empty()) {
        if (const auto file = tracked_file(replay, call.arguments[0])) {
            return file->name;
        }
    }
    return std::nullopt;
}

void store_bytes(std::optional<std::string>& file, std::uint64_t offset, const std::string& bytes) {
    std::string& content = file ? *file : file.emplace();
    // A write past the end fills the gap with zero bytes: 4 bytes at offset 10 of a 6-byte file
    // make 14 bytes, with 6 to 9 zero. A write inside the file leaves the bytes after it in place.
    // A file that did not exist starts out empty.
    if (content.size() < offset + bytes.size()) {
        content.resize(offset + bytes.size(), '\0');
    }
    content.replace(offset, bytes.size(), bytes);
}

void apply_call(Replay& replay, const Call& call, std::size_t index) {
    const std::optional<std::string> object = concerned_object(replay, call);
    // A failed call changes nothing, and neither does one on some other file.
    if (!object || call.result < 0) {
        if (call.name == "close") {
            // A failed close frees the descriptor on Linux all the same.
            if (const auto fd = number_argument(call.arguments.at(0))) {
                replay.descriptors.erase(*fd);
            }
        }
        return;
    }
    const std::shared_ptr<OpenFile> file = tracked_file(replay, call.arguments.at(0));
    if (OPENING_CALLS.count(call.name) != 0) {
        const std::string& flags = opening_flags(call);
        // Every opening gets an OpenFile of its own, so two openings of one file keep separate
        // positions, while duplicates share theirs.
        auto opened = std::make_shared<OpenFile>();
        opened->name = *object;
        opened->append = has_flag(flags, "O_APPEND");
        opened->path_only = has_flag(flags, "O_PATH");
        opened->opened_at = index;
        if (*object != GAME_DIRECTORY && !has_flag(flags, "O_PATH")) {
            // A reference into the map, so the changes below land in the replay. O_CREAT gives
            // empty content only where there was none; an existing file keeps its bytes.
            std::optional<std::string>& content = replay.files[*object];
            if (!content && (has_flag(flags, "O_CREAT") || call.name == "creat")) {
                content.emplace();
            }
            // creat empties the file by definition, though its arguments hold no flag that says
            // so.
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
    // The lookup adds an entry without bytes for a name not yet in the map, "." for the directory
    // included. existing() strips such entries before a comparison.
    std::optional<std::string>& content = replay.files[file->name];
    const auto count = static_cast<std::size_t>(call.result);
    if (call.name == "write" || call.name == "pwrite64") {
        // Only the bytes that the result confirms were written: a write of 100 bytes that returned
        // 40 stores the first 40.
        const std::string bytes = string_bytes(call.arguments.at(1)).substr(0, count);
        std::uint64_t offset = file->position;
        // pwrite64 carries its offset as fourth argument and leaves the position alone. A write to
        // a file opened with O_APPEND goes to the end as it is at that moment, wherever the
        // position stood.
        if (call.name == "pwrite64") {
            offset = static_cast<std::uint64_t>(*number_argument(call.arguments.at(3)));
        } else if (file->append) {
            offset = content ? content->size() : 0;
        }
        store_bytes(content, offset, bytes);
        if (call.name == "write") {
            file->position = offset + count;
        }
        file->changed_through = true;
    } else if (call.name == "ftruncate") {
        const auto length = static_cast<std::size_t>(*number_argument(call.arguments.at(1)));
        std::string& bytes = content ? *content : content.emplace();
        // Cuts the content or extends it with zero bytes; the position stays, as ftruncate does
        // not move it.
        bytes.resize(length, '\0');
        file->changed_through = true;
    } else if (call.name == "read") {
        file->position += count;
    } else if (call.name == "lseek") {
        // The result is the new offset from the start of the file, so the kind of seek need not be
        // known.
        file->position = static_cast<std::uint64_t>(call.result);
    } else if (call.name == "close") {
        // Only this number is dropped; the OpenFile lives on while a duplicate refers to it.
        replay.descriptors.erase(*number_argument(call.arguments.at(0)));
    } else if (DUPLICATING_CALLS.count(call.name) != 0 ||
               (call.name == "fcntl" && call.arguments.at(1).starts_with("F_DUPFD"))) {
        replay.descriptors[call.result] = file;
    }
    // Anything else (fstat, flock, fsync, ...) changes no bytes. A call that did and is not
    // known here shows up in ReplayOfTheWholeRunGivesItsFiles.
}

Replay replay_calls(const fs::path& directory, const Files& before, const std::vector<Call>& calls,
                    std::size_t end) {
    Replay replay{directory, before, {}};
    // The call at index end is not applied, so the result is the state that this call meets. An
    // end beyond the list replays the whole run.
    for (std::size_t i = 0; i < end && i < calls.size(); ++i) {
        apply_call(replay, calls[i], i);
    }
    return replay;
}

// ---------------------------------------------------------------------------------------
// Files on disk and in memory.

Files files_in(const fs::path& dir) {
    Files files;
    for (const std::string& name : directory_listing(dir)) {
        // A name that is no regular file, such as a folder, stays in the result without bytes, so
        // that a comparison still notices it.
        files[name] =
            fs::is_regular_file(dir / name) ? std::optional(read_file(dir / name)) : std::nullopt;
    }
    return files;
}

void write_files(const fs::path& dir, const Files& files) {
    for (const auto& [name, bytes] : files) {
        // Entries without bytes are skipped, not deleted: a file already on disk under that name
        // remains.
        if (bytes) {
            write_file(dir / name, *bytes);
        }
    }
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

void expect_same_files(const Files& actual, const Files& expected, const std::string& what) {
    // The names of both sides are joined, so that a missing file and an unexpected one are both
    // found.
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
            // Passes only when both sides have the name and neither has bytes for it. A name
            // without bytes on one side and absent on the other is a difference, so replayed files
            // need existing() first.
            EXPECT_TRUE(found != actual.end() && wanted != expected.end() &&
                        found->second.has_value() == wanted->second.has_value())
                << what << ": " << name << (found == actual.end() ? " is missing" : " is there")
                << (wanted == expected.end() ? " and should not be" : "");
            continue;
        }
        const std::string& bytes = *found->second;
        const std::string& want = *wanted->second;
        // Stops at the end of the shorter content: "abc" against "abcd" gives a first difference
        // at 3.
        const auto differ = std::mismatch(bytes.begin(), bytes.end(), want.begin(), want.end());
        EXPECT_TRUE(bytes == want)
            << what << ": " << name << " holds " << bytes.size() << " bytes, " << want.size()
            << " expected, first difference at " << (differ.first - bytes.begin());
    }
}

} // namespace newgame::testing
