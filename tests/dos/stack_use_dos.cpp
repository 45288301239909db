// STACKUSE.COM: NEWGAME.COM's run with its stack measured. Before the run, the stack below
// the entry's frame is painted; at the program's end (int 21h function 4Ch, hooked) the
// lowest byte that no longer has the paint shows how deep the stack went, DOS's and the
// interrupts' use of it included. The bytes used are written to STACK.TXT as a decimal
// number and CR LF, and the program ends as the run would.
#include "newgame/run_new_game.hpp"
#include "platform/dos/dos_call_dos.hpp"
#include "platform/startup.hpp"
#include "probe_dos.hpp"

#include <cstdint>

extern "C" {
void stack_use_int21();
extern std::uint16_t stack_use_next[2];
// The end of the program's data, from the linker script: the stack may grow down to here.
extern char __bss_end[];
}

namespace {

constexpr std::uint8_t PAINT = 0xA5;
// The stack's top, where the start-up stub puts it when DOS gives the whole segment.
constexpr std::uint32_t STACK_TOP = 0x10000;
// Left alone below the painting loop's own frame.
constexpr std::uint32_t PAINT_CLEARANCE = 64;

std::uint32_t stack_pointer() {
    std::uint32_t pointer = 0;
    asm volatile("movl %%esp, %0" : "=r"(pointer));
    return pointer;
}

std::uint16_t own_segment() {
    std::uint16_t segment = 0;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    return segment;
}

} // namespace

extern "C" void stack_use_report() {
    set_dos_vector(stack_use_next[0], stack_use_next[1]);
    auto* byte = reinterpret_cast<volatile std::uint8_t*>(__bss_end);
    while (*byte == PAINT) {
        ++byte;
    }
    const std::uint32_t used =
        STACK_TOP - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(byte));
    char text[12]{};
    char* at = text;
    put_number(at, used);
    put_text(at, "\r\n");
    const auto length = at - text;
    static const char NAME[] = "STACK.TXT";
    newgame::DosRegisters create{.ax = 0x3C00, .cx = 0, .dx = newgame::near_offset(NAME)};
    if (!newgame::dos_call(create)) {
        newgame::DosRegisters write{.ax = 0x4000,
                                    .bx = create.ax,
                                    .cx = static_cast<std::uint16_t>(length),
                                    .dx = newgame::near_offset(text)};
        newgame::dos_call(write);
        newgame::DosRegisters close{.ax = 0x3E00, .bx = create.ax};
        newgame::dos_call(close);
    }
}

extern "C" int dos_main() {
    const std::uint32_t bottom =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__bss_end));
    const std::uint32_t end = stack_pointer() - PAINT_CLEARANCE;
    for (std::uint32_t address = bottom; address < end; ++address) {
        *reinterpret_cast<volatile std::uint8_t*>(static_cast<std::uintptr_t>(address)) = PAINT;
    }
    std::uint16_t function = 0x3521;
    asm volatile("int $0x21\n\t"
                 "movw %%es, %w[segment]\n\t"
                 "push %%ds\n\t"
                 "pop %%es"
                 : "+a"(function), "=b"(stack_use_next[0]), [segment] "=r"(stack_use_next[1])
                 :
                 : "memory");
    set_dos_vector(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(stack_use_int21)),
                   own_segment());
    newgame::start_up();
    newgame::run_new_game();
}
