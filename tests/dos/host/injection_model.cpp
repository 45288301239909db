// The replay model of NEWGAME.COM's injection sweep: which runs to make, and what each must
// leave. Everything comes from the trace of a good run (FAULT.COM in trace mode, listed by
// INJECT L): the run's counted DOS calls, in order, with their registers, results and data.
//   injection_model plan TRACE SHARD SHARDS [before-3.1]
//       the runs of the shard, one a line: "ID N MODE CODE ALLOWED"
//   injection_model check TRACE OLD GOOD GOOD_REPORT RESULTS [before-3.1]
//       checks that every look at a name in the trace has a purpose, the good run's replay
//       from the folder OLD against the folder GOOD, and each line of RESULTS (INJECT S)
//       against the model; the verdict on standard error, exit status 1 on a miss.
//       GOOD_REPORT: the file of what the good run showed (the interpreter's words).
//       "before-3.1": the runs were on a DOS before 3.1, where int 24h allows no answer to be
//       told and the run's handler answers ignore, so that the call raising it goes on to DOS
// A run fails call N (from 1) with a DOS error, or by int 24h with a device kind under a set
// of allowed answers. Where the run has a fallback for that error at that call, it must be the
// good run; else it must end with the report and errorlevel of the failure, and leave the game
// as the good run's calls before N leave it (and call N too where it went on to DOS), with the
// text that the failure stop writes out (the lines of the map made so far), and the WISP files
// gone only if the interpreter ran before N.
#include "failure_messages.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Call {
    int ah = 0, al = 0, bx = 0, cx = 0, dx = 0, ax = 0;
    bool carry = false;
    std::string data;
};

std::vector<Call> read_trace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Call> calls;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line == "FULL") {
            std::cerr << "the trace log was full\n";
            std::exit(1);
        }
        std::istringstream fields(line);
        Call call;
        int carry = 0;
        std::string hex;
        fields >> std::hex >> call.ah >> call.al >> call.bx >> call.cx >> call.dx >> call.ax >>
            carry >> hex;
        call.carry = carry != 0;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            call.data.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        if (!call.data.empty() && call.data.back() == '\0' && call.ah != 0x40) {
            call.data.pop_back(); // a name's NUL
        }
        calls.push_back(call);
    }
    return calls;
}

const char* const GAME_FILES[] = {"BULLETIN.WAL", "PLAYER.IDX", "LOCATION.DAT",
                                  "ASCI-MAP",     "WISP1.DAT",  "WISP22.DAT"};

bool is_text_file(const std::string& name) {
    return name == "BULLETIN.WAL" || name == "PLAYER.IDX" || name == "ASCI-MAP";
}

using Files = std::map<std::string, std::optional<std::string>>;

Files read_folder(const std::string& folder) {
    Files files;
    for (const char* name : GAME_FILES) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (in) {
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            files[name] = std::nullopt;
        }
    }
    return files;
}

struct Handle {
    std::string name;
    std::uint32_t position = 0;
    std::size_t opened_at = 0;
};

struct Replay {
    Files files;
    std::map<int, Handle> handles;
};

bool is_handle_call(int ah) {
    return ah == 0x3E || ah == 0x3F || ah == 0x40 || ah == 0x42 || ah == 0x44;
}

void store(std::optional<std::string>& file, std::uint32_t at, const std::string& bytes) {
    if (!file) {
        file = std::string();
    }
    if (file->size() < at + bytes.size()) {
        file->resize(at + bytes.size(), '\0');
    }
    file->replace(at, bytes.size(), bytes);
}

void apply(Replay& replay, const Call& call) {
    if (call.carry) {
        return;
    }
    switch (call.ah) {
    case 0x3C:
    case 0x5B:
        replay.files[call.data] = std::string();
        replay.handles[call.ax] = Handle{call.data, 0, 0};
        break;
    case 0x3D:
        replay.handles[call.ax] = Handle{call.data, 0, 0};
        break;
    case 0x42:
        if (auto found = replay.handles.find(call.bx); found != replay.handles.end()) {
            found->second.position =
                (static_cast<std::uint32_t>(call.cx) << 16) | static_cast<std::uint32_t>(call.dx);
        }
        break;
    case 0x40:
        if (auto found = replay.handles.find(call.bx); found != replay.handles.end()) {
            Handle& handle = found->second;
            auto& file = replay.files[handle.name];
            if (call.cx == 0) { // a write of nothing cuts the file here
                if (!file) {
                    file = std::string();
                }
                file->resize(handle.position);
            } else {
                store(file, handle.position,
                      call.data.substr(0, static_cast<std::size_t>(call.ax)));
                handle.position += static_cast<std::uint32_t>(call.ax);
            }
        }
        break;
    case 0x3F:
        if (auto found = replay.handles.find(call.bx); found != replay.handles.end()) {
            found->second.position += static_cast<std::uint32_t>(call.ax);
        }
        break;
    case 0x3E:
        replay.handles.erase(call.bx);
        break;
    case 0x4B: // the interpreter has run "DEL WISP*.DAT"
        replay.files["WISP1.DAT"] = std::nullopt;
        replay.files["WISP22.DAT"] = std::nullopt;
        break;
    default:
        break;
    }
}

// The files a run that fails the call at `failing` (from 0) must leave; `took_effect` when
// that call went on to DOS all the same.
Files expected_files(const std::vector<Call>& calls, const Files& old, std::size_t failing,
                     bool took_effect) {
    Replay replay{old, {}};
    std::map<int, std::size_t> opened_at;
    for (std::size_t i = 0; i < failing + (took_effect ? 1 : 0); ++i) {
        apply(replay, calls[i]);
        if ((calls[i].ah == 0x3C || calls[i].ah == 0x5B || calls[i].ah == 0x3D) &&
            !calls[i].carry) {
            opened_at[calls[i].ax] = i;
        }
    }
    const Call& failed = calls[failing];
    for (const auto& [number, handle] : replay.handles) {
        if (!is_text_file(handle.name) || (is_handle_call(failed.ah) && failed.bx == number)) {
            continue;
        }
        // The text held for it: one map line for each room read since it was opened, the
        // beginning of what the good run writes to it later.
        std::size_t rooms_read = 0;
        for (std::size_t i = opened_at[number] + 1; i < failing; ++i) {
            const Call& call = calls[i];
            const auto other = replay.handles.find(call.bx);
            if (call.ah == 0x3F && !call.carry && call.ax > 0 && other != replay.handles.end() &&
                other->second.name == "LOCATION.DAT") {
                ++rooms_read;
            }
        }
        std::string later;
        for (std::size_t i = failing + 1; i < calls.size(); ++i) {
            if (!is_handle_call(calls[i].ah) || calls[i].bx != number) {
                continue;
            }
            if (calls[i].ah == 0x3E) {
                break;
            }
            if (calls[i].ah == 0x40) {
                later += calls[i].data;
            }
        }
        std::string held;
        std::size_t start = 0;
        for (std::size_t line = 0; line < rooms_read; ++line) {
            const std::size_t end = later.find("\r\n", start);
            if (end == std::string::npos) {
                break;
            }
            held += later.substr(start, end + 2 - start);
            start = end + 2;
        }
        if (!held.empty()) {
            store(replay.files[handle.name], 0, held);
        }
    }
    return replay.files;
}

// The runs. Each call of a file is failed with each error that DOS documents for it, and
// with the device's, the sharing's and the lock's, which its extended error gives for any call
// on a file; and through int 24h with each device kind under each set of answers that the
// version allows. The errors (and the pairs of a kind and a set of answers) are taken in turn
// over that function's calls, so that each comes once at least: where a function has fewer
// calls than errors, each of its calls takes every one whose place falls to it. Each memory
// call and EXEC is failed with each of its errors.
struct Run {
    int id = 0;
    std::size_t n = 0; // from 1
    int mode = 0;      // 1 DOS error, 2 int 24h
    int code = 0;      // the error, or the device kind
    int allowed = 0;
};

// The errors that DOS documents for each call on a file, by function.
const std::map<int, std::vector<int>> DOCUMENTED_ERRORS = {
    {0x3C, {3, 4, 5, 82}},     // create: path, handles, access, no room for the entry
    {0x5B, {3, 4, 5, 80, 82}}, // create new: the same, and the file exists
    {0x3D, {2, 3, 4, 5, 12}},  // open: file, path, handles, access, access code
    {0x4E, {2, 3, 18}},        // find first: file, path, no more files
    {0x3E, {6}},               // close: handle
    {0x3F, {5, 6}},            // read: access, handle
    {0x40, {5, 6, 39}},        // write: access, handle, and a redirector's disk full
    {0x42, {1, 6}},            // seek: the position refused, handle
    {0x44, {1, 6}},            // device information: function, handle
};
// What the extended error gives for a call on a file that a device, a sharing or a lock
// refused.
const std::vector<int> DEVICE_ERRORS = {19, 20, 21, 23, 25, 26, 27, 29, 30, 31, 32, 33, 34};
const std::vector<int> MEMORY_ERRORS = {7, 8, 9};
const std::vector<int> EXEC_ERRORS = {1, 2, 3, 5, 8, 10, 11};
// From DOS 3.1 int 24h tells in AH which answers it allows: bit 3 fail, bit 4 retry, bit 5
// ignore; every set of them. Before, it allows none to be told, and the run's handler
// answers ignore.
const std::vector<int> ALLOWED_FROM_31 = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38};
const std::vector<int> ALLOWED_BEFORE_31 = {0x00};
constexpr int DEVICE_KINDS = 13; // write-protected (0) to general failure (0Ch)

bool is_memory_call(int ah) {
    return ah == 0x48 || ah == 0x49 || ah == 0x4A;
}

bool names_file(int ah) {
    return ah == 0x3C || ah == 0x5B || ah == 0x3D || ah == 0x4E;
}

// The places among `choices` that fall to the `index`th of `calls` calls.
std::vector<std::size_t> places(std::size_t choices, std::size_t index, std::size_t calls) {
    if (calls >= choices) {
        return {index % choices};
    }
    std::vector<std::size_t> taken;
    for (std::size_t place = index; place < choices; place += calls) {
        taken.push_back(place);
    }
    return taken;
}

// before_31: the runs are on a DOS before 3.1.
std::vector<Run> plan(const std::vector<Call>& calls, bool before_31) {
    const std::vector<int>& allowed_sets = before_31 ? ALLOWED_BEFORE_31 : ALLOWED_FROM_31;
    const std::size_t device_pairs = DEVICE_KINDS * allowed_sets.size();
    std::map<int, std::size_t> of_function;
    for (const Call& call : calls) {
        ++of_function[call.ah];
    }
    std::map<int, std::size_t> seen;
    std::vector<Run> runs;
    const auto add = [&runs](std::size_t n, int mode, int code, int allowed) {
        runs.push_back({static_cast<int>(runs.size()), n, mode, code, allowed});
    };
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        const int ah = calls[n - 1].ah;
        const std::size_t index = seen[ah]++;
        if (is_memory_call(ah) || ah == 0x4B) {
            for (const int error : ah == 0x4B ? EXEC_ERRORS : MEMORY_ERRORS) {
                add(n, 1, error, 0);
            }
            continue;
        }
        std::vector<int> errors = DOCUMENTED_ERRORS.at(ah);
        errors.insert(errors.end(), DEVICE_ERRORS.begin(), DEVICE_ERRORS.end());
        for (const std::size_t place : places(errors.size(), index, of_function[ah])) {
            add(n, 1, errors[place], 0);
        }
        for (const std::size_t place : places(device_pairs, index, of_function[ah])) {
            add(n, 2, static_cast<int>(place % DEVICE_KINDS), allowed_sets[place / DEVICE_KINDS]);
        }
    }
    return runs;
}

// The failure code of a device-level condition, as the failure table sorts it; 0 for an
// error that is no matter of the device.
int device_code(int dos_error) {
    switch (dos_error) {
    case 19: // write-protected
    case 32: // sharing violation
    case 33: // lock violation
    case 36: // sharing buffer exceeded
        return 70;
    case 20:
        return 68;
    case 21:
        return 71;
    case 26:
        return 72;
    case 29:
        return 25;
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
    case 28:
    case 30:
    case 31:
    case 34:
    case 83:
        return 57;
    default:
        return 0;
    }
}

int kind_code(int kind) {
    switch (kind) {
    case 0x00:
        return 70;
    case 0x01:
        return 68;
    case 0x02:
        return 71;
    case 0x07:
        return 72;
    case 0x0A:
        return 25;
    default:
        return 57;
    }
}

enum class Step { open, create, read, write, close };

// The failure of a DOS error at a step on a text file or on the location file, as the tables
// of the files sort it.
int file_failure(int dos_error, Step step, bool record_file) {
    if (const int device = device_code(dos_error); device != 0) {
        return device;
    }
    if (step == Step::open || step == Step::create) {
        switch (dos_error) {
        case 2:
        case 3:
            return 76; // "Path not found"
        case 4:
            return record_file ? 75 : 67; // no handle: a text file's "Too many files"
        case 39:
        case 82:
            return step == Step::create || !record_file ? 67 : 75; // the directory is full
        case 8:
            return 7;
        default:
            return 75;
        }
    }
    if (dos_error == 39 || dos_error == 82) {
        return 61; // "Disk full"
    }
    return 75;
}

struct Outcome {
    int status = 0;           // errorlevel
    std::string message;      // empty: the good run
    bool short_form = false;  // a start-up failure's report, without location
    bool took_effect = false; // the failed call went on to DOS all the same
};

std::string message_of(int code) {
    for (const auto& documented : newgame::testing::DOCUMENTED_FAILURES) {
        if (documented.number == code) {
            return std::string(documented.message);
        }
    }
    return "?";
}

Outcome full(int code) {
    return Outcome{code, message_of(code), false, false};
}

Outcome startup(const char* message) {
    return Outcome{7, message, true, false};
}

const Outcome GOOD_RUN{};

// The file a call is on: by its name, or by the handle that an earlier call opened.
std::string file_of(const std::vector<Call>& calls, std::size_t failing) {
    const Call& call = calls[failing];
    if (names_file(call.ah)) {
        return call.data;
    }
    Replay replay;
    for (std::size_t i = 0; i < failing; ++i) {
        apply(replay, calls[i]);
    }
    const auto handle = replay.handles.find(call.bx);
    return handle != replay.handles.end() ? handle->second.name : std::string();
}

// The step of the run that a call on a file belongs to: a look, an opening and the device
// information after it are the opening's (a text file is created when missing, the location
// file opened first, created only when missing); the rest are their own.
Step step_of(const std::vector<Call>& calls, std::size_t failing, bool record_file) {
    switch (calls[failing].ah) {
    case 0x3C:
    case 0x5B:
        return Step::create;
    case 0x3D:
    case 0x4E:
        return record_file ? Step::open : Step::create;
    case 0x44:
        for (std::size_t i = failing; i-- > 0;) {
            if (calls[i].ah == 0x3C || calls[i].ah == 0x5B) {
                return Step::create;
            }
            if (calls[i].ah == 0x3D) {
                return record_file ? Step::open : Step::create;
            }
        }
        return Step::open;
    case 0x3F:
        return Step::read;
    case 0x3E:
        return Step::close;
    default:
        return Step::write; // a seek, the write of a record or of a whole text, the cut
    }
}

// Whether the good run reads through the handle that the opening at `opening` gave, before
// it closes it.
bool reads_through(const std::vector<Call>& calls, std::size_t opening) {
    const int handle = calls[opening].ax;
    for (std::size_t i = opening + 1; i < calls.size(); ++i) {
        if (calls[i].bx != handle || !(calls[i].ah == 0x3F || calls[i].ah == 0x3E)) {
            continue;
        }
        return calls[i].ah == 0x3F;
    }
    return false;
}

// What a run that fails call `run.n` must end with. Each prediction follows the run's rules
// for that call: what it goes on with where a fallback is set for the error (a look that
// finds nothing creates or looks again, an opening that finds nothing looks again, the location
// file refused for reading and writing is opened for writing alone, a creation that meets a
// file looks again), and else the failure that the tables give for the error at that step.
Outcome expected_outcome(const std::vector<Call>& calls, const Run& run, bool before_31) {
    const Call& call = calls[run.n - 1];
    bool after_exec = false;
    for (std::size_t i = 0; i + 1 < run.n; ++i) {
        after_exec = after_exec || calls[i].ah == 0x4B;
    }
    if (call.ah == 0x4B) {
        return full(run.code == 8 ? 7 : 5);
    }
    if (call.ah == 0x4A) {
        return run.code == 9 ? startup("Far heap corrupt") : startup("DOS memory-arena error");
    }
    if (call.ah == 0x49) {
        // Before EXEC, the memory kept leaves the interpreter none; at the end, DOS takes
        // back what the program holds when it ends.
        return after_exec ? GOOD_RUN : full(7);
    }
    if (call.ah == 0x48) {
        if (run.code == 9) {
            return startup("Far heap corrupt");
        }
        // The first request asks for more than exists: refused for lack of memory, the
        // second asks for what it told (here all, again refused).
        if (after_exec && run.code == 8) {
            return full(7);
        }
        return startup("DOS memory-arena error");
    }
    // A call on a file.
    if (call.ah == 0x4E && !after_exec) {
        return full(5); // the interpreter's name cannot be checked: it is not started
    }
    if (run.mode == 2) {
        Outcome outcome = full(kind_code(run.code));
        // Before 3.1 the handler answers ignore; from 3.1 it answers fail where allowed,
        // else ignore where allowed, else returns to the program.
        outcome.took_effect = before_31 || (run.allowed & 0x28) == 0x20;
        return outcome;
    }
    const std::string file = file_of(calls, run.n - 1);
    const bool record_file = file == "LOCATION.DAT";
    const int error = run.code;
    if (call.ah == 0x4E && (error == 2 || error == 18)) {
        return GOOD_RUN; // nothing there: created, or looked for again before it is
    }
    if (call.ah == 0x3D && error == 2) {
        return GOOD_RUN; // gone since the look: looked at again
    }
    if (call.ah == 0x3D && error == 5 && record_file && call.al == 2) {
        // Opened for writing alone: a pass that only writes goes on; one that reads fails at
        // its first read, which DOS refuses.
        return reads_through(calls, run.n - 1) ? full(75) : GOOD_RUN;
    }
    if (call.ah == 0x5B && error == 80) {
        return GOOD_RUN; // it appeared since the look: looked at again
    }
    if (call.ah == 0x42 && error == 1) {
        return full(record_file ? 63 : 75); // the location file's "Bad record number"
    }
    return full(file_failure(error, step_of(calls, run.n - 1, record_file), record_file));
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1U) != 0 ? 0xEDB88320U ^ (crc >> 1) : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFU;
}

std::string sums(const Files& files) {
    std::string text;
    for (const char* name : GAME_FILES) {
        const auto& file = files.at(name);
        char sum[16];
        if (file) {
            std::snprintf(sum, sizeof sum, "%08X", crc32(*file));
        } else {
            std::snprintf(sum, sizeof sum, "-");
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += sum;
    }
    return text;
}

bool report_matches(const std::string& report, const Outcome& outcome) {
    if (outcome.message.empty()) {
        return report.empty();
    }
    if (outcome.short_form) {
        return report == "\r\n" + outcome.message + "\r\n";
    }
    const std::string head = "\r\n" + outcome.message + " in module TORVALE  at address ";
    if (report.size() != head.size() + 11 || report.compare(0, head.size(), head) != 0 ||
        report.compare(report.size() - 2, 2, "\r\n") != 0) {
        return false;
    }
    for (std::size_t i = head.size(); i < head.size() + 9; ++i) {
        const char c = report[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i == head.size() + 4 ? c != ':' : !hex) {
            return false;
        }
    }
    return true;
}

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string printable(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else {
            text += c;
        }
    }
    return text;
}

// Every look at a name has a purpose: what it finds is opened or created (by the same name)
// before any other name is looked at or opened, or it is the interpreter, started next. A look
// again at a name that a look found missing is part of the same opening.
int check_looks(const std::vector<Call>& calls) {
    int aimless = 0;
    int looks = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].ah != 0x4E) {
            continue;
        }
        ++looks;
        bool served = false;
        for (std::size_t j = i + 1; j < calls.size(); ++j) {
            const Call& next = calls[j];
            if (next.ah == 0x4E && next.data == calls[i].data) {
                continue;
            }
            if (names_file(next.ah) || next.ah == 0x4B) {
                served = next.ah != 0x4E && next.data == calls[i].data;
                break;
            }
        }
        if (!served) {
            std::cerr << "call " << i + 1 << " looks at " << calls[i].data
                      << " and nothing opens, creates or starts it\n";
            ++aimless;
        }
    }
    std::cerr << "the good run looks " << looks << " times at a name, " << aimless
              << " of them without a purpose\n";
    return aimless;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// good_report: what the good run showed (the interpreter's words, if any), which every run
// that went past EXEC shows before its own report.
int check(const std::vector<Call>& calls, const std::string& old_folder,
          const std::string& good_folder, const std::string& good_report,
          const std::string& results_path, bool before_31) {
    const Files old = read_folder(old_folder);
    const Files good = read_folder(good_folder);
    int misses = check_looks(calls);
    Replay whole{old, {}};
    for (const Call& call : calls) {
        apply(whole, call);
    }
    if (sums(whole.files) != sums(good)) {
        std::cerr << "the whole good run replayed: " << sums(whole.files) << ", the good run's "
                  << sums(good) << "\n";
        ++misses;
    }
    std::size_t exec_at = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].ah == 0x4B) {
            exec_at = i;
            break;
        }
    }
    const std::vector<Run> runs = plan(calls, before_31);
    std::ifstream in(results_path, std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        ++lines;
        std::istringstream fields(line);
        int id = 0, exited = 0, status = 0, counted = 0;
        std::string failed_ah, report_field;
        fields >> id >> exited >> status >> counted >> failed_ah;
        std::string found_sums;
        for (int i = 0; i < 6; ++i) {
            std::string sum;
            fields >> sum;
            if (i != 0) {
                found_sums += ' ';
            }
            found_sums += sum;
        }
        fields >> report_field;
        const std::string report = from_hex(report_field.substr(1));
        if (id < 0 || static_cast<std::size_t>(id) >= runs.size()) {
            std::cerr << "no such run: " << line << "\n";
            ++misses;
            continue;
        }
        const Run& run = runs[static_cast<std::size_t>(id)];
        const Call& call = calls[run.n - 1];
        char what[96];
        std::snprintf(what, sizeof what, "call %zu (AH=%02Xh) %s %d, answers %02Xh", run.n, call.ah,
                      run.mode == 1 ? "error" : "int 24h kind", run.code, run.allowed);
        char call_ah[4];
        std::snprintf(call_ah, sizeof call_ah, "%02X", call.ah);
        if (exited != 1 || failed_ah != call_ah) {
            std::cerr << what << ": the injection missed (exited " << exited << ", failed AH "
                      << failed_ah << ", counted " << counted << ")\n";
            ++misses;
            continue;
        }
        const Outcome outcome = expected_outcome(calls, run, before_31);
        if (outcome.message.empty()) {
            if (status != 0 || report != good_report || found_sums != sums(good)) {
                std::cerr << what << ": not the good run: errorlevel " << status << ", report '"
                          << printable(report) << "', files " << found_sums << "\n";
                ++misses;
            }
            continue;
        }
        const std::string expected =
            sums(expected_files(calls, old, run.n - 1, outcome.took_effect));
        const std::string shown = run.n - 1 > exec_at ? good_report : std::string();
        const bool shown_first = report.compare(0, shown.size(), shown) == 0;
        if (status != outcome.status || !shown_first ||
            !report_matches(report.substr(shown_first ? shown.size() : 0), outcome) ||
            found_sums != expected) {
            std::cerr << what << ": errorlevel " << status << " (" << outcome.status
                      << "), report '" << printable(report) << "' (" << printable(shown)
                      << outcome.message << "), files " << found_sums << " (" << expected << ")\n";
            ++misses;
        }
    }
    std::cerr << lines << " runs checked, " << misses << " missed\n";
    return misses == 0 && lines > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // "before-3.1": the runs are on a DOS before 3.1, where int 24h tells no allowed answers
    // and the run's handler answers ignore, so that the call raising it goes on to DOS.
    const bool before_31 = !arguments.empty() && arguments.back() == "before-3.1";
    if (before_31) {
        arguments.pop_back();
    }
    if (arguments.size() == 4 && arguments[0] == "plan") {
        const std::vector<Call> calls = read_trace(arguments[1]);
        const int shard = std::stoi(arguments[2]);
        const int shards = std::stoi(arguments[3]);
        for (const Run& run : plan(calls, before_31)) {
            if (run.id % shards == shard) {
                std::cout << run.id << " " << run.n << " " << run.mode << " " << run.code << " "
                          << run.allowed << "\n";
            }
        }
        return 0;
    }
    if (arguments.size() == 6 && arguments[0] == "check") {
        return check(read_trace(arguments[1]), arguments[2], arguments[3], read_whole(arguments[4]),
                     arguments[5], before_31);
    }
    std::cerr << "usage: injection_model plan TRACE SHARD SHARDS [before-3.1] | check TRACE OLD "
                 "GOOD GOOD_REPORT RESULTS [before-3.1]\n";
    return 2;
}
