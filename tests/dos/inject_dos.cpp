// INJECT.COM: arms the resident FAULT.COM and reads what it saw, for the injection sweep.
//   INJECT A MODE N CODE ALLOWED   arm: mode 0 trace, 1 DOS error CODE, 2 int 24h with kind
//                                  CODE and the allowed answers ALLOWED; the Nth counted
//                                  call of the next run fails (N 0: none)
//   INJECT S N                     after the run: appends to D:\RESULTS.TXT one line, "N
//                                  exited status counted failed-AH", the CRC-32 of each game
//                                  file and WISP file on C: ("-" for a missing one), and the
//                                  report D:\REPORT.TXT in hexadecimal
//   INJECT D                       writes D:\RESULTS.TXT to standard output
//   INJECT L                       writes the trace to standard output, a line a call:
//                                  "AH AL BX CX DX AX CF" in hexadecimal, then the data
// Numbers are decimal. The errorlevel is 0, or 1 when FAULT.COM is not resident or a file
// could not be written.
#include "platform/dos/dos_call_dos.hpp"
#include "probe_dos.hpp"

#include <cstdint>

namespace {

using newgame::dos_call;
using newgame::DosRegisters;
using newgame::far_byte;
using newgame::far_word;
using newgame::near_offset;

// Far address of the resident's state, filled in by find_state(), which must succeed before any of
// the state accessors is used.
std::uint16_t state_segment = 0;
std::uint16_t state_offset = 0;

void put_far_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    // The store goes through FS, so that DS and ES, which the compiled code relies on, stay as
    // they are.
    asm volatile("movw %w0, %%fs\n\t"
                 "movb %b2, %%fs:(%%bx)"
                 :
                 : "r"(segment), "b"(offset), "q"(value)
                 : "memory");
}

void put_far_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    put_far_byte(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
    put_far_byte(segment, static_cast<std::uint16_t>(offset + 1),
                 static_cast<std::uint8_t>(value >> 8));
}

// The resident answers the private call AX=FA17h with the two bytes swapped, 17FAh, and with its
// state at ES:BX. ES is copied out and then set back to DS, since compiled code expects the two to
// be equal.
bool find_state() {
    std::uint16_t ax = 0xFA17;
    std::uint16_t bx = 0;
    std::uint16_t es = 0;
    asm volatile("int $0x21\n\t"
                 "movw %%es, %w[es]\n\t"
                 "push %%ds\n\t"
                 "pop %%es"
                 : "+a"(ax), "+b"(bx), [es] "=r"(es)
                 :
                 : "cc", "memory");
    state_segment = es;
    state_offset = bx;
    return ax == 0x17FA;
}

std::uint8_t state_byte(std::uint16_t at) {
    return far_byte(state_segment, static_cast<std::uint16_t>(state_offset + at));
}
std::uint16_t state_word(std::uint16_t at) {
    return far_word(state_segment, static_cast<std::uint16_t>(state_offset + at));
}
void set_state_byte(std::uint16_t at, std::uint8_t value) {
    put_far_byte(state_segment, static_cast<std::uint16_t>(state_offset + at), value);
}
void set_state_word(std::uint16_t at, std::uint16_t value) {
    put_far_word(state_segment, static_cast<std::uint16_t>(state_offset + at), value);
}

// The state's fields, as fault_injector.S lays them out.
enum Field : std::uint16_t {
    // Bytes and words are mixed, so each field needs the accessor of its own width: ALLOWED at 12
    // is a byte, and a word written there would also overwrite EXT_PENDING at 13.
    ARMED = 0,
    MODE = 1,
    TARGET_CS = 2,
    FAIL_AT = 4,
    COUNTED = 6,
    ERROR = 8,
    KIND = 10,
    ALLOWED = 12,
    EXT_PENDING = 13,
    EXIT_CODE = 16,
    EXITED = 17,
    FAILED_AH = 18,
    LOG_SEGMENT = 20,
    LOG_USED = 22,
    LOG_FULL = 24,
};

// The command tail's words, in the program's own prefix.
char tail[128];
// These point into tail, which is cut up in place, so tail must stay unchanged while they are
// used.
const char* words[8];
int word_count = 0;

void split_tail() {
    const auto length = far_byte(newgame::program_segment(), 0x80);
    std::uint8_t i = 0;
    for (; i < length && i < sizeof tail - 1; ++i) {
        tail[i] = static_cast<char>(
            far_byte(newgame::program_segment(), static_cast<std::uint16_t>(0x81 + i)));
    }
    tail[i] = '\0';
    for (char* at = tail; *at != '\0' && word_count < 8;) {
        // The NUL put over a space also ends the word before it: "A 1 5" becomes "A", "1" and "5"
        // without copying.
        while (*at == ' ') {
            *at++ = '\0';
        }
        if (*at == '\0' || *at == '\r') {
            *at = '\0';
            break;
        }
        words[word_count++] = at;
        while (*at != ' ' && *at != '\0' && *at != '\r') {
            ++at;
        }
        if (*at == '\r') {
            *at = '\0';
        }
    }
}

// Reads up to the first character that is no digit. A word not given counts as 0, so "A 0" arms a
// trace in which no call is to fail.
std::uint16_t number(int word) {
    std::uint16_t value = 0;
    if (word < word_count) {
        for (const char* at = words[word]; *at >= '0' && *at <= '9'; ++at) {
            value = static_cast<std::uint16_t>(value * 10 + (*at - '0'));
        }
    }
    return value;
}

void arm() {
    // The flag goes down first and up last, so that the state is never marked armed while its
    // fields are half written.
    set_state_byte(ARMED, 0);
    set_state_byte(MODE, static_cast<std::uint8_t>(number(1)));
    set_state_word(TARGET_CS, 0);
    set_state_word(FAIL_AT, number(2));
    set_state_word(COUNTED, 0);
    // CODE goes into both fields; MODE decides whether it is meant as a DOS error or as a device
    // kind.
    set_state_word(ERROR, number(3));
    set_state_word(KIND, number(3));
    set_state_byte(ALLOWED, static_cast<std::uint8_t>(number(4)));
    set_state_byte(EXT_PENDING, 0);
    set_state_byte(EXIT_CODE, 0);
    set_state_byte(EXITED, 0);
    set_state_byte(FAILED_AH, 0);
    set_state_word(LOG_USED, 0);
    set_state_byte(LOG_FULL, 0);
    set_state_byte(ARMED, 1);
}

// The function is the whole of AX: 3D00h opens for reading, 3D01h for writing, 3C00h creates, with
// CX 0 for plain attributes. FFFFh stands for failure.
std::uint16_t open_file(const char* name, std::uint16_t function) {
    DosRegisters call{.ax = function, .cx = 0, .dx = near_offset(name)};
    return dos_call(call) ? 0xFFFF : call.ax;
}

void close_file(std::uint16_t handle) {
    DosRegisters call{.ax = 0x3E00, .bx = handle};
    dos_call(call);
}

std::uint16_t read_file(std::uint16_t handle, void* into, std::uint16_t count) {
    DosRegisters call{.ax = 0x3F00, .bx = handle, .cx = count, .dx = near_offset(into)};
    // An error gives 0 just as the end of the file does, so the reading loops stop on either.
    return dos_call(call) ? 0 : call.ax;
}

bool write_file(std::uint16_t handle, const void* from, std::uint16_t count) {
    DosRegisters call{.ax = 0x4000, .bx = handle, .cx = count, .dx = near_offset(from)};
    // DOS reports a full disk by a short count without carry, so the count is compared too.
    return !dos_call(call) && call.ax == count;
}

std::uint8_t buffer[1024];

std::uint32_t crc_table[256];

void make_crc_table() {
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // One bit a step: for n = 128, seven shifts leave 1, and the eighth gives EDB88320h as
            // the entry.
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        crc_table[n] = c;
    }
}

const char HEX[] = "0123456789ABCDEF";

// Writes the highest digit first and moves the caller's pointer on, so that successive calls build
// up one line.
void put_hex(char*& at, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        *at++ = HEX[(value >> (4 * i)) & 0xFU];
    }
}

// " CRC" of the file, or " -" when it cannot be opened.
void put_crc(char*& at, const char* name) {
    const std::uint16_t handle = open_file(name, 0x3D00);
    *at++ = ' ';
    if (handle == 0xFFFF) {
        *at++ = '-';
        return;
    }
    // The start value and the final inversion must agree with crc32() in the replay model, which
    // compares the sums as text. An empty file gives 00000000, which keeps it apart from a missing
    // one.
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::uint16_t got; (got = read_file(handle, buffer, sizeof buffer)) != 0;) {
        for (std::uint16_t i = 0; i < got; ++i) {
            // One table look-up does the eight bit steps for a whole byte.
            crc = crc_table[(crc ^ buffer[i]) & 0xFFU] ^ (crc >> 8);
        }
    }
    close_file(handle);
    put_hex(at, crc ^ 0xFFFFFFFFU, 8);
}

char line[600];

int save() {
    // Disarmed before anything else, so that the file calls below are not taken for calls of the
    // run under test.
    set_state_byte(ARMED, 0);
    make_crc_table();
    char* at = line;
    put_number(at, number(1));
    *at++ = ' ';
    put_number(at, state_byte(EXITED));
    *at++ = ' ';
    put_number(at, state_byte(EXIT_CODE));
    *at++ = ' ';
    put_number(at, state_word(COUNTED));
    *at++ = ' ';
    put_hex(at, state_byte(FAILED_AH), 2);
    // The order must be that of GAME_FILES in the replay model, which matches the sums by place.
    static const char* const FILES[] = {"C:\\BULLETIN.WAL", "C:\\PLAYER.IDX", "C:\\LOCATION.DAT",
                                        "C:\\ASCI-MAP",     "C:\\WISP1.DAT",  "C:\\WISP22.DAT"};
    for (const char* name : FILES) {
        put_crc(at, name);
    }
    *at++ = ' ';
    *at++ = 'R';
    // The R written just before keeps the field from being empty when there is no report; the
    // model drops that first character and decodes the rest.
    const std::uint16_t report = open_file("D:\\REPORT.TXT", 0x3D00);
    if (report != 0xFFFF) {
        // The limit of 200 bytes makes at most 400 digits, which leaves room in line for the
        // numbers and sums before them.
        const std::uint16_t got = read_file(report, buffer, 200);
        for (std::uint16_t i = 0; i < got; ++i) {
            put_hex(at, buffer[i], 2);
        }
        close_file(report);
    }
    *at++ = '\r';
    *at++ = '\n';
    std::uint16_t results = open_file("D:\\RESULTS.TXT", 0x3D01);
    if (results == 0xFFFF) {
        // Creating would empty an existing file and lose the lines of earlier runs, so it is tried
        // only after opening has failed.
        results = open_file("D:\\RESULTS.TXT", 0x3C00);
    }
    if (results == 0xFFFF) {
        return 1;
    }
    // Moves to 0 bytes from the end, so that the write appends.
    DosRegisters end{.ax = 0x4202, .bx = results, .cx = 0, .dx = 0};
    dos_call(end);
    const bool written = write_file(results, line, static_cast<std::uint16_t>(at - line));
    close_file(results);
    return written ? 0 : 1;
}

int dump() {
    const std::uint16_t results = open_file("D:\\RESULTS.TXT", 0x3D00);
    if (results == 0xFFFF) {
        return 1;
    }
    for (std::uint16_t got; (got = read_file(results, buffer, sizeof buffer)) != 0;) {
        write_out(reinterpret_cast<const char*>(buffer), got);
    }
    close_file(results);
    return 0;
}

int list_trace() {
    const std::uint16_t segment = state_word(LOG_SEGMENT);
    const std::uint16_t used = state_word(LOG_USED);
    // Written ahead of the records, because the model gives up on a trace as soon as it reads this
    // line.
    if (state_byte(LOG_FULL) != 0) {
        write_out("FULL\r\n", 6);
    }
    // A record is AH and AL as bytes, BX, CX, DX and AX as words from 2 to 9, the carry at 10, the
    // data length at 12 and the data from 14. With 12 bytes of data the next record starts 26
    // further on.
    for (std::uint16_t at = 0; at < used;) {
        char* out = line;
        for (std::uint16_t field = 0; field < 10; field += 2) {
            if (field == 0) {
                put_hex(out, far_byte(segment, at), 2);
                *out++ = ' ';
                put_hex(out, far_byte(segment, static_cast<std::uint16_t>(at + 1)), 2);
            } else {
                *out++ = ' ';
                put_hex(out, far_word(segment, static_cast<std::uint16_t>(at + field)), 4);
            }
        }
        *out++ = ' ';
        put_hex(out, far_byte(segment, static_cast<std::uint16_t>(at + 10)), 1);
        const std::uint16_t length = far_word(segment, static_cast<std::uint16_t>(at + 12));
        *out++ = ' ';
        write_out(line, static_cast<std::size_t>(out - line));
        // Each data byte is written out by itself, so the length of the data is not bound by the
        // size of line.
        for (std::uint16_t i = 0; i < length; ++i) {
            out = line;
            put_hex(out, far_byte(segment, static_cast<std::uint16_t>(at + 14 + i)), 2);
            write_out(line, 2);
        }
        write_out("\r\n", 2);
        at = static_cast<std::uint16_t>(at + 14 + length);
    }
    return 0;
}

} // namespace

extern "C" int dos_main() {
    split_tail();
    // The resident must answer for every command, even D, which reads nothing of its state.
    if (!find_state() || word_count == 0) {
        return 1;
    }
    // Only the first letter of the first word counts, and it must be a capital.
    switch (words[0][0]) {
    case 'A':
        arm();
        return 0;
    case 'S':
        return save();
    case 'D':
        return dump();
    case 'L':
        return list_trace();
    default:
        return 1;
    }
}
