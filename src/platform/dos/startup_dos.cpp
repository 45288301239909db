#include "platform/dos/startup_dos.hpp"
#include "platform/console.hpp"
#include "platform/dos/device_failure_dos.hpp"
#include "platform/dos/dos_call_dos.hpp"
#include "platform/startup.hpp"

extern "C" {
// The int 24h handler and its record, in device_failure_dos.S.
void dos_device_failure_handler();
extern volatile std::uint16_t dos_device_failure_kind;
extern volatile std::uint8_t dos_device_failure_seen;
extern volatile std::uint8_t dos_device_failure_answer;
}

namespace newgame {

namespace {

constexpr std::uint8_t DEVICE_FAILURE_VECTOR = 0x24;
constexpr std::uint8_t ANSWER_IGNORE = 0;
constexpr std::uint8_t ANSWER_FAIL = 3;
constexpr std::uint16_t PREFIX_MEMORY_END = 0x02;
// The program keeps its one segment: code, data and the stack at its top.
constexpr std::uint16_t SEGMENT_PARAGRAPHS = 0x1000;
constexpr std::uint16_t MORE_THAN_EXISTS = 0xFFFF;

struct FarAddress {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;
};

// What start-up took over, each given back only if it was taken.
FarAddress system_device_failure_handler;
bool handler_installed = false;
std::uint8_t user_break_setting = 0;
bool break_held_off = false;
std::uint16_t claimed_segment = 0;
bool memory_claimed = false;

// A call that takes ES as a segment (the memory calls): ES is the program's again after it.
bool dos_call_with_segment(DosRegisters& registers, std::uint16_t segment) {
    bool refused = false;
    asm volatile("movw %w[segment], %%es\n\t"
                 "int $0x21\n\t"
                 "push %%ds\n\t"
                 "pop %%es"
                 : "+a"(registers.ax), "+b"(registers.bx), "=@ccc"(refused)
                 : [segment] "r"(segment)
                 : "memory");
    return refused;
}

FarAddress read_vector(std::uint8_t vector) {
    FarAddress address;
    std::uint16_t function = static_cast<std::uint16_t>(0x3500 | vector);
    asm volatile("int $0x21\n\t"
                 "movw %%es, %w[segment]\n\t"
                 "push %%ds\n\t"
                 "pop %%es"
                 : "+a"(function), "=b"(address.offset), [segment] "=r"(address.segment)
                 :
                 : "memory");
    return address;
}

// DS names the handler's segment during the call, the program's again after it.
void set_vector(std::uint8_t vector, FarAddress address) {
    const std::uint16_t function = static_cast<std::uint16_t>(0x2500 | vector);
    asm volatile("push %%ds\n\t"
                 "movw %w[segment], %%ds\n\t"
                 "int $0x21\n\t"
                 "pop %%ds"
                 :
                 : "a"(function), "d"(address.offset), [segment] "r"(address.segment)
                 : "memory");
}

std::uint16_t program_offset(void (*function)()) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(function));
}

// Points int 24h at the run's own handler: once the system's is saved at start-up, and again
// when the interpreter has ended, which had the system's meanwhile.
void take_device_failure_handler_back() {
    set_vector(DEVICE_FAILURE_VECTOR,
               FarAddress{program_offset(dos_device_failure_handler), program_segment()});
    handler_installed = true;
}

// DOS 3.1 and later know "fail", which makes the call return with an error; before, only
// "ignore" lets it return, and the file service sees the record instead.
void install_device_failure_handler() {
    const std::uint16_t version = dos_version();
    const bool has_fail = (version & 0xFF) > 3 || ((version & 0xFF) == 3 && (version >> 8) >= 10);
    dos_device_failure_answer = has_fail ? ANSWER_FAIL : ANSWER_IGNORE;
    system_device_failure_handler = read_vector(DEVICE_FAILURE_VECTOR);
    take_device_failure_handler_back();
}

void restore_device_failure_handler() {
    if (handler_installed) {
        set_vector(DEVICE_FAILURE_VECTOR, system_device_failure_handler);
        handler_installed = false;
    }
}

std::uint8_t read_break_setting() {
    DosRegisters registers{.ax = 0x3300};
    dos_call(registers);
    return static_cast<std::uint8_t>(registers.dx & 0xFF);
}

void set_break_setting(std::uint8_t setting) {
    DosRegisters registers{.ax = 0x3301, .dx = setting};
    dos_call(registers);
}

void save_and_hold_off_break() {
    user_break_setting = read_break_setting();
    set_break_setting(0);
    break_held_off = true;
}

void restore_break() {
    if (break_held_off) {
        set_break_setting(user_break_setting);
        break_held_off = false;
    }
}

// The program's block is cut to its segment (DOS gives a .COM all it has), so that what
// lies past it is free and can be claimed as the system's spare memory.
std::uint16_t shrink_program_block() {
    const std::uint16_t segment = program_segment();
    const std::uint16_t owned =
        static_cast<std::uint16_t>(prefix_word(PREFIX_MEMORY_END) - segment);
    DosRegisters registers{.ax = 0x4A00,
                           .bx = owned < SEGMENT_PARAGRAPHS ? owned : SEGMENT_PARAGRAPHS};
    return dos_call_with_segment(registers, segment) ? registers.ax : 0;
}

// All free memory: a request for more than can exist, refused for lack of memory with what
// is free, then a request for exactly that.
enum class Claim : std::uint8_t { claimed, first_refused, second_refused };
struct ClaimResult {
    Claim outcome = Claim::claimed;
    std::uint16_t error = 0;
};

ClaimResult claim_free_memory() {
    DosRegisters ask{.ax = 0x4800, .bx = MORE_THAN_EXISTS};
    if (!dos_call(ask)) { // more than a megabyte given: held as the claim all the same
        claimed_segment = ask.ax;
        memory_claimed = true;
        return {};
    }
    if (ask.ax != DOS_NO_MEMORY) {
        return {Claim::first_refused, ask.ax};
    }
    if (ask.bx == 0) {
        return {}; // nothing is free: nothing to claim
    }
    const std::uint16_t free = ask.bx;
    DosRegisters take{.ax = 0x4800, .bx = free};
    if (dos_call(take)) {
        return {Claim::second_refused, take.ax};
    }
    claimed_segment = take.ax;
    memory_claimed = true;
    return {};
}

void give_back_claimed_memory() {
    if (memory_claimed) {
        DosRegisters registers{.ax = 0x4900};
        dos_call_with_segment(registers, claimed_segment);
        memory_claimed = false;
    }
}

} // namespace

// DOS's own end, with the status as errorlevel (its low byte, as DOS keeps it).
void end_program(int status) {
    DosRegisters registers{.ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF))};
    dos_call(registers);
    __builtin_unreachable();
}

void forget_device_failure() {
    dos_device_failure_seen = 0;
}

DeviceFailure recorded_device_failure() {
    return DeviceFailure{dos_device_failure_seen != 0,
                         static_cast<std::uint8_t>(dos_device_failure_kind & 0xFF)};
}

// A start-up failure has no failure code; its errorlevel tells it from a good run all the
// same: 1 for the system, 7 for its memory, as the start-up stub's own refusals end.
void fail_startup(StartupFailure failure) {
    const char* message = "Requires DOS 2.10 or later";
    std::uint8_t status = 1;
    if (failure == StartupFailure::memory_arena) {
        message = "DOS memory-arena error";
        status = 7;
    } else if (failure == StartupFailure::far_heap_corrupt) {
        message = "Far heap corrupt";
        status = 7;
    }
    write_standard_output("\r\n");
    write_standard_output(message);
    write_standard_output("\r\n");
    release_platform();
    end_program(status);
}

// The version first (below 2.00 the start-up stub has ended already), then the device-failure
// handler, then the memory: from here on no device failure asks the user.
void prepare_platform() {
    const std::uint16_t version = dos_version();
    if ((version & 0xFF) == 2 && (version >> 8) < 10) {
        fail_startup(StartupFailure::old_dos);
    }
    install_device_failure_handler();
    if (const std::uint16_t refused = shrink_program_block(); refused != 0) {
        fail_startup(memory_refusal(refused));
    }
    if (const ClaimResult claim = claim_free_memory(); claim.outcome != Claim::claimed) {
        fail_startup(memory_refusal(claim.error));
    }
}

void hold_off_signals() {
    save_and_hold_off_break();
}

// Every end: the break setting, the handler and the memory go back to the system.
void release_platform() {
    restore_break();
    restore_device_failure_handler();
    give_back_claimed_memory();
}

void lend_system_to_interpreter() {
    give_back_claimed_memory();
    restore_device_failure_handler();
    restore_break();
}

// Undone in reverse. Lack of memory on the second request is the run's failure "Out of
// memory"; any other refusal ends it as at start-up.
bool take_system_back() {
    take_device_failure_handler_back();
    save_and_hold_off_break();
    const ClaimResult claim = claim_free_memory();
    if (claim.outcome == Claim::second_refused && claim.error == DOS_NO_MEMORY) {
        return false;
    }
    if (claim.outcome != Claim::claimed) {
        fail_startup(memory_refusal(claim.error));
    }
    return true;
}

} // namespace newgame
