// strace's account of a run, read back: its output parsed into calls (one a line,
// name(arguments) = result, strings printed with -xx), and those calls replayed onto the game
// files held in memory, so that a test can say what any prefix of a run leaves in the game
// directory without knowing the order or the number of the run's calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace newgame::testing {

// The game directory itself, for calls on it (a lock on the game directory, say).
extern const std::string GAME_DIRECTORY;

// Calls that open something and give a new descriptor.
extern const std::set<std::string> OPENING_CALLS;
// Calls that fill a buffer from a file.
extern const std::set<std::string> READING_CALLS;
// Calls that store bytes into a file.
extern const std::set<std::string> WRITING_CALLS;
extern const std::set<std::string> DUPLICATING_CALLS;
// Calls that give a file's status or a link's target, through a descriptor or by name.
extern const std::set<std::string> LOOKING_CALLS;

// ---------------------------------------------------------------------------------------
// strace's output.

struct Call {
    std::string name;
    std::vector<std::string> arguments; // as strace prints them
    long long result = -1;              // -1 also for a call that never returned ("= ?")
    bool injected = false;              // strace made it fail (inject=...)
    int occurrence = 0; // among the calls of this name, from 1, as when= counts them
    std::string line;
};

// Every call of a trace in its order; signals and the end of the process are no calls. A
// line cut short fails the test and is left out.
std::vector<Call> parse_trace(const std::string& text);
// Splits an argument list at the commas that stand outside quotes and brackets.
std::vector<std::string> split_arguments(const std::string& text);

bool is_string_argument(const std::string& argument);
// The bytes of a string argument as strace prints it (with -xx every byte is \xNN).
std::string string_bytes(const std::string& argument);
// A number argument (a descriptor, an offset), or nothing for a name such as AT_FDCWD.
std::optional<long long> number_argument(const std::string& argument);
// Whether a flags argument ("O_RDWR|O_CREAT", "{flags=O_RDONLY|...}") holds `flag`.
bool has_flag(const std::string& flags, const std::string& flag);
// The flags argument of an opening call.
const std::string& opening_flags(const Call& call);
// What the call shows of itself, without what only its outcome fills in: addresses, the
// buffer a read fills and the structures a call gives back. A failing call and the same
// call succeeding show the same.
std::string signature(const Call& call);

// ---------------------------------------------------------------------------------------
// Replaying traced calls onto files held in memory.

// Files by name with their bytes; a name without bytes is no regular file (or is missing).
using Files = std::map<std::string, std::optional<std::string>>;

struct OpenFile {
    std::string name; // a game file or GAME_DIRECTORY
    std::uint64_t position = 0;
    bool append = false;
    bool changed_through = false; // anything written or truncated through this descriptor
    bool path_only = false;       // opened with O_PATH: it can only be looked at
    std::size_t opened_at = 0;    // index of the opening call in the trace
};

struct Replay {
    std::filesystem::path directory; // the game directory: its absolute paths name game files
    Files files;
    std::map<long long, std::shared_ptr<OpenFile>> descriptors;
};

// The game file (or GAME_DIRECTORY) a path names, if any.
std::optional<std::string> game_object_of_path(const Replay& replay, const std::string& path);
// The open game file (or game directory) behind a descriptor argument, if any.
std::shared_ptr<OpenFile> tracked_file(const Replay& replay, const std::string& argument);
// The game object a call concerns: by its descriptor, or by the path it names (taken
// relative to a descriptor of the game directory, or a descriptor reopened through /proc).
std::optional<std::string> concerned_object(const Replay& replay, const Call& call);
// Stores `bytes` at `offset`, filling a gap before it with zero bytes.
void store_bytes(std::optional<std::string>& file, std::uint64_t offset, const std::string& bytes);
// Does what the traced call at `index` of its trace did, with the outcome strace saw, to
// the files in memory.
void apply_call(Replay& replay, const Call& call, std::size_t index);
// The calls from the first up to (not including) `end` replayed onto `before`.
Replay replay_calls(const std::filesystem::path& directory, const Files& before,
                    const std::vector<Call>& calls, std::size_t end);

// ---------------------------------------------------------------------------------------
// Files on disk and in memory.

// Every file of the directory with its bytes; anything else under a name has none.
Files files_in(const std::filesystem::path& dir);
void write_files(const std::filesystem::path& dir, const Files& files);
// Only the names that hold bytes.
Files existing(const Files& files);
// Names where two sets of files differ, and the first byte at which they do.
void expect_same_files(const Files& actual, const Files& expected, const std::string& what);

} // namespace newgame::testing
