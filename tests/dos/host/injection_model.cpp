// The replay model of NEWGAME.COM's injection sweep: which runs to make, and what each must
// leave. Everything comes from the trace of a good run (FAULT.COM in trace mode, listed by
// INJECT L): the run's counted DOS calls, in order, with their registers, results and data.
//   injection_model plan TRACE SHARD SHARDS
//       the runs of the shard, one a line: "ID N MODE CODE ALLOWED"
//   injection_model check TRACE OLD GOOD RESULTS [ignore]
//       checks the good run's replay against the folder GOOD, and each line of RESULTS
//       (INJECT S) against the model; the verdict on standard error, exit status 1 on a miss.
//       "ignore": the runs were on a DOS before 3.1, where the run's int 24h handler answers
//       ignore, so that the call raising it goes on to DOS and takes effect
// A run fails call N (from 1) with a DOS error, or by int 24h with a device kind; it must end
// with the report and errorlevel of that failure, and leave the game as the good run's calls
// before N leave it, with the text that the failure stop writes out (the lines of the map
// made so far), and the WISP files gone only if the interpreter ran before N. A few calls may
// be passed over: then the run is the good run.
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

// The runs. Each call of a file is failed with a DOS error and through int 24h; the errors
// that apply to its function, and the 39 pairs of a device kind and a set of allowed
// answers, are taken in turn over that function's calls, so that each comes once at least:
// where a function has fewer calls than errors (or pairs), each of its calls takes every
// one whose place falls to it. Each memory call and EXEC is failed with each of its errors.
struct Run {
    int id = 0;
    std::size_t n = 0; // from 1
    int mode = 0;      // 1 DOS error, 2 int 24h
    int code = 0;      // the error, or the device kind
    int allowed = 0;
};

const std::vector<int> FILE_ERRORS = {19, 20, 21, 23, 25, 26, 27, 29, 30, 31, 32, 33, 34};
const std::vector<int> MEMORY_ERRORS = {7, 8, 9};
const std::vector<int> EXEC_ERRORS = {2, 5, 8, 11};
const int ALLOWED_ANSWERS[] = {0x38, 0x18, 0x10}; // fail and ignore; fail; neither
constexpr std::size_t DEVICE_KINDS = 13;          // write-protected (0) to general failure
constexpr std::size_t DEVICE_PAIRS = DEVICE_KINDS * 3;

bool is_memory_call(int ah) {
    return ah == 0x48 || ah == 0x49 || ah == 0x4A;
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

std::vector<Run> plan(const std::vector<Call>& calls) {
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
        std::vector<int> errors = FILE_ERRORS;
        if (ah == 0x40) {
            errors.push_back(39); // disk full
        }
        if (ah == 0x42) {
            errors.push_back(1); // the position refused
        }
        if (ah == 0x3E || ah == 0x3F || ah == 0x40 || ah == 0x42) {
            errors.push_back(6); // an invalid handle
        }
        for (const std::size_t place : places(errors.size(), index, of_function[ah])) {
            add(n, 1, errors[place], 0);
        }
        for (const std::size_t place : places(DEVICE_PAIRS, index, of_function[ah])) {
            add(n, 2, static_cast<int>(place % DEVICE_KINDS),
                ALLOWED_ANSWERS[place / DEVICE_KINDS]);
        }
    }
    return runs;
}

// The failure code of a device-level condition, as the failure table sorts it.
int device_code(int dos_error) {
    switch (dos_error) {
    case 19: // write-protected
    case 32: // sharing violation
    case 33: // lock violation
        return 70;
    case 20:
        return 68;
    case 21:
        return 71;
    case 26:
        return 72;
    case 29:
        return 25;
    default:
        return 57;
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

struct Outcome {
    int status = 0;          // errorlevel
    std::string message;     // empty: the good run
    bool short_form = false; // a start-up failure's report, without location
    bool may_pass = false;   // the run may instead be the good run
};

std::string message_of(int code) {
    for (const auto& documented : newgame::testing::DOCUMENTED_FAILURES) {
        if (documented.number == code) {
            return std::string(documented.message);
        }
    }
    return "?";
}

Outcome full(int code, bool may_pass = false) {
    return Outcome{code, message_of(code), false, may_pass};
}

Outcome startup(const char* message) {
    return Outcome{7, message, true, false};
}

// Which memory call of its kind this is, from 1, and whether EXEC came before it.
Outcome expected_outcome(const std::vector<Call>& calls, const Run& run) {
    const Call& call = calls[run.n - 1];
    bool after_exec = false;
    int claims_before = 0; // the 48h calls of this claim before this one
    for (std::size_t i = 0; i + 1 < run.n; ++i) {
        if (calls[i].ah == 0x4B) {
            after_exec = true;
            claims_before = 0;
        } else if (calls[i].ah == 0x48) {
            ++claims_before;
        }
    }
    if (call.ah == 0x4B) {
        return full(run.code == 8 ? 7 : 5);
    }
    if (call.ah == 0x4A) {
        return run.code == 9 ? startup("Far heap corrupt") : startup("DOS memory-arena error");
    }
    if (call.ah == 0x49) {
        // Giving memory back is not checked: the run goes on, and may find the interpreter
        // without memory.
        return full(7, true);
    }
    if (call.ah == 0x48) {
        if (run.code == 9) {
            return startup("Far heap corrupt");
        }
        // The first request asks for more than exists: refused for lack of memory, the
        // second asks for what it told (here all, again refused).
        const bool second_refused = run.code == 8;
        if (after_exec && second_refused) {
            return full(7);
        }
        (void)claims_before;
        return startup("DOS memory-arena error");
    }
    // A file call.
    if (call.ah == 0x4E && !after_exec) {
        return full(5); // the interpreter's name cannot be checked: it is not started
    }
    int code = run.mode == 2 ? kind_code(run.code) : device_code(run.code);
    if (run.mode == 1 && run.code == 39) {
        code = 61;
    }
    if (run.mode == 1 && run.code == 6) {
        code = 75; // no matter of the device or the position: an access error
    }
    if (run.mode == 1 && run.code == 1) {
        // The position refused: the location file's "Bad record number".
        Replay replay;
        for (std::size_t i = 0; i + 1 < run.n; ++i) {
            apply(replay, calls[i]);
        }
        const auto handle = replay.handles.find(call.bx);
        code = handle != replay.handles.end() && handle->second.name == "LOCATION.DAT" ? 63 : 75;
    }
    // An IOCTL that finds no device lets the opening go on; a look by name may be made again
    // at the opening.
    const bool may_pass = call.ah == 0x44 || call.ah == 0x4E;
    Outcome outcome = full(code, may_pass);
    if (call.ah == 0x44) {
        outcome.message.clear(); // passed over always
        outcome.status = 0;
    }
    return outcome;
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

int check(const std::vector<Call>& calls, const std::string& old_folder,
          const std::string& good_folder, const std::string& results_path, bool ignored) {
    const Files old = read_folder(old_folder);
    const Files good = read_folder(good_folder);
    int misses = 0;
    Replay whole{old, {}};
    for (const Call& call : calls) {
        apply(whole, call);
    }
    if (sums(whole.files) != sums(good)) {
        std::cerr << "the whole good run replayed: " << sums(whole.files) << ", the good run's "
                  << sums(good) << "\n";
        ++misses;
    }
    const std::vector<Run> runs = plan(calls);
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
        std::snprintf(what, sizeof what, "call %zu (AH=%02Xh) %s %d", run.n, call.ah,
                      run.mode == 1 ? "error" : "int 24h kind", run.code);
        char call_ah[4];
        std::snprintf(call_ah, sizeof call_ah, "%02X", call.ah);
        if (exited != 1 || failed_ah != call_ah) {
            std::cerr << what << ": the injection missed (exited " << exited << ", failed AH "
                      << failed_ah << ", counted " << counted << ")\n";
            ++misses;
            continue;
        }
        const Outcome outcome = expected_outcome(calls, run);
        const bool as_good = status == 0 && report.empty() && found_sums == sums(good);
        if (outcome.message.empty() || (outcome.may_pass && as_good)) {
            if (!as_good) {
                std::cerr << what << ": not the good run: errorlevel " << status << ", report '"
                          << printable(report) << "', files " << found_sums << "\n";
                ++misses;
            }
            continue;
        }
        const std::string expected =
            sums(expected_files(calls, old, run.n - 1, ignored && run.mode == 2));
        if (status != outcome.status || !report_matches(report, outcome) ||
            found_sums != expected) {
            std::cerr << what << ": errorlevel " << status << " (" << outcome.status
                      << "), report '" << printable(report) << "' (" << outcome.message
                      << "), files " << found_sums << " (" << expected << ")\n";
            ++misses;
        }
    }
    std::cerr << lines << " runs checked, " << misses << " missed\n";
    return misses == 0 && lines > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 4 && arguments[0] == "plan") {
        const std::vector<Call> calls = read_trace(arguments[1]);
        const int shard = std::stoi(arguments[2]);
        const int shards = std::stoi(arguments[3]);
        for (const Run& run : plan(calls)) {
            if (run.id % shards == shard) {
                std::cout << run.id << " " << run.n << " " << run.mode << " " << run.code << " "
                          << run.allowed << "\n";
            }
        }
        return 0;
    }
    if ((arguments.size() == 5 || (arguments.size() == 6 && arguments[5] == "ignore")) &&
        arguments[0] == "check") {
        return check(read_trace(arguments[1]), arguments[2], arguments[3], arguments[4],
                     arguments.size() == 6);
    }
    std::cerr << "usage: injection_model plan TRACE SHARD SHARDS | check TRACE OLD GOOD "
                 "RESULTS [ignore]\n";
    return 2;
}
