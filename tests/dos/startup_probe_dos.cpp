// STARTUP.COM: the DOS start-up's platform part, run on DOS. It writes one line of what it
// saw, the errorlevel counts failed checks:
//   "answer A break B B B B B vector V V V V V free F F F F F device K"
// A the device-failure handler's answer (3 fail, 0 ignore). The rest at five moments: before
// start-up, after it (with break checking held off), lent to the interpreter, taken back, and
// after the end: the break setting (AX=3300h), the int 24h vector ("dos" as found, "run" the
// run's own handler, "?" another) and the largest free block in paragraphs (AH=48h BX=FFFFh).
// While lent the break setting is turned over, as an interpreter's BREAK command would.
// K is what the run's handler recorded and answered when raised for a drive not ready.
// Then a write to a disk that fails through int 24h (failing_disk_dos.S), as the file
// service reports it for the kinds write-protected, not ready, write fault and general
// failure: "disk E E E E", each E a FileError number.
// "STARTUP 1" sets break checking on first, as a user's BREAK ON would; "STARTUP 0" off.
// On DOS 2.00 to 2.09 only the start-up's short report is written.
#include "platform/console.hpp"
#include "platform/dos/device_failure_dos.hpp"
#include "platform/dos/dos_call_dos.hpp"
#include "platform/dos/startup_dos.hpp"
#include "platform/file_io.hpp"
#include "platform/file_opening.hpp"
#include "platform/startup.hpp"
#include "probe_dos.hpp"

extern "C" {
void dos_device_failure_handler();
extern volatile std::uint8_t dos_device_failure_answer;
void failing_disk_int21();
extern std::uint16_t failing_disk_next[2];
extern volatile std::uint16_t failing_disk_kind;
}

namespace {

using namespace newgame;

constexpr int MOMENTS = 5;

struct Moment {
    std::uint8_t break_setting = 0;
    std::uint16_t vector_offset = 0;
    std::uint16_t vector_segment = 0;
    std::uint16_t free_paragraphs = 0;
};

Moment seen[MOMENTS];
char line[160];
char* at = line;

Moment look() {
    Moment moment;
    DosRegisters setting{.ax = 0x3300};
    dos_call(setting);
    moment.break_setting = static_cast<std::uint8_t>(setting.dx & 0xFF);
    std::uint16_t function = 0x3524;
    asm volatile("int $0x21\n\t"
                 "movw %%es, %w[segment]\n\t"
                 "push %%ds\n\t"
                 "pop %%es"
                 : "+a"(function), "=b"(moment.vector_offset), [segment] "=r"(moment.vector_segment)
                 :
                 : "memory");
    DosRegisters memory{.ax = 0x4800, .bx = 0xFFFF};
    if (dos_call(memory)) {
        moment.free_paragraphs = memory.bx;
    } else { // not to be: more than a megabyte
        moment.free_paragraphs = 0xFFFF;
    }
    return moment;
}

const char* vector_name(const Moment& moment) {
    if (moment.vector_segment == seen[0].vector_segment &&
        moment.vector_offset == seen[0].vector_offset) {
        return "dos";
    }
    if (moment.vector_segment == program_segment() &&
        moment.vector_offset == static_cast<std::uint16_t>(
                                    reinterpret_cast<std::uintptr_t>(dos_device_failure_handler))) {
        return "run";
    }
    return "?";
}

// The handler as DOS calls it: DI's low byte the kind (2: drive not ready), AL the answer.
unsigned raise_device_failure(std::uint16_t kind, std::uint8_t& answer) {
    forget_device_failure();
    std::uint16_t ax = 0x0000;
    asm volatile("pushfw\n\t"
                 "lcallw *%[handler]"
                 : "+a"(ax)
                 : "D"(kind), [handler] "m"(seen[1].vector_offset)
                 : "cc", "memory");
    answer = static_cast<std::uint8_t>(ax & 0xFF);
    const DeviceFailure recorded = recorded_device_failure();
    return recorded.seen ? static_cast<unsigned>(file_error_from_device_failure(recorded.kind, 0))
                         : 255;
}

// The error of a one-byte write to a file on the failing disk. Nothing else may call DOS
// while the hook is in: the probe's output waits.
FileError failing_write(std::uint16_t kind) {
    const FileResult file = open_or_create_for_writing("DISK.TMP");
    if (file.error != FileError::none) {
        return file.error;
    }
    std::uint16_t function = 0x3521;
    asm volatile("int $0x21\n\t"
                 "movw %%es, %w[segment]\n\t"
                 "push %%ds\n\t"
                 "pop %%es"
                 : "+a"(function), "=b"(failing_disk_next[0]), [segment] "=r"(failing_disk_next[1])
                 :
                 : "memory");
    failing_disk_kind = kind;
    set_dos_vector(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(failing_disk_int21)),
                   program_segment());
    const std::byte one[1]{};
    const FileResult written = write_file_at(file.file, 0, one);
    set_dos_vector(failing_disk_next[0], failing_disk_next[1]);
    close_file(file.file);
    DosRegisters removal{.ax = 0x4100, .dx = near_offset("DISK.TMP")};
    dos_call(removal);
    return written.error;
}

} // namespace

extern "C" int dos_main() {
    // The command line from the program's prefix: a length byte at 80h, then " 1" or " 0".
    if (far_byte(program_segment(), 0x80) >= 2) {
        const std::uint8_t users = far_byte(program_segment(), 0x82) == '1' ? 1 : 0;
        DosRegisters setting{.ax = 0x3301, .dx = users};
        dos_call(setting);
    }
    seen[0] = look();
    prepare_platform();
    hold_off_signals();
    seen[1] = look();
    std::uint8_t answer = 0xFF;
    const unsigned device = raise_device_failure(0x0002, answer);
    FileError disk[4]{};
    const std::uint16_t kinds[4] = {0x00, 0x02, 0x0A, 0x0C};
    for (int i = 0; i < 4; ++i) {
        disk[i] = failing_write(kinds[i]);
    }
    lend_system_to_interpreter();
    seen[2] = look();
    DosRegisters turned{.ax = 0x3301, .dx = static_cast<std::uint16_t>(seen[2].break_setting ^ 1)};
    dos_call(turned);
    const bool taken_back = take_system_back();
    seen[3] = look();
    release_platform();
    seen[4] = look();

    put_text(at, "answer ");
    put_number(at, dos_device_failure_answer);
    put_text(at, " break");
    for (const Moment& moment : seen) {
        put_text(at, " ");
        put_number(at, moment.break_setting);
    }
    put_text(at, " vector");
    for (const Moment& moment : seen) {
        put_text(at, " ");
        put_text(at, vector_name(moment));
    }
    put_text(at, " free");
    for (const Moment& moment : seen) {
        put_text(at, " ");
        put_number(at, moment.free_paragraphs);
    }
    put_text(at, " device ");
    put_number(at, device);
    put_text(at, answer == dos_device_failure_answer ? " answered" : " unanswered");
    put_text(at, " disk");
    for (const FileError error : disk) {
        put_text(at, " ");
        put_number(at, static_cast<unsigned>(error));
    }
    put_text(at, taken_back ? "" : " memory refused");
    put_text(at, "\r\n");
    *at = '\0';
    write_standard_output(line);
    return 0;
}
