// Calls of DOS's services (int 21h) for the DOS platform files: the registers in, the
// registers out, and whether DOS refused (carry set, AX then the error code).
#pragma once

#include <cstdint>

namespace newgame {

struct DosRegisters {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
};

// True when DOS refused the call. DS and ES stay the program's segment throughout.
inline bool dos_call(DosRegisters& registers) {
    bool refused = false;
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx),
                   "+S"(registers.si), "+D"(registers.di), "=@ccc"(refused)
                 :
                 : "memory");
    return refused;
}

// The offset of a near pointer in the program's one segment.
inline std::uint16_t near_offset(const void* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// DOS's version, the major number in the low byte.
inline std::uint16_t dos_version() {
    DosRegisters registers{.ax = 0x3000};
    dos_call(registers);
    return registers.ax;
}

inline bool dos_3_or_later() {
    return (dos_version() & 0xFF) >= 3;
}

} // namespace newgame

namespace newgame {

// Memory outside the program's segment (the BIOS data area, the environment block), read
// through FS, which the compiler's code never uses.
inline std::uint8_t far_byte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value = 0;
    asm volatile("movw %w1, %%fs\n\t"
                 "movb %%fs:(%%bx), %0"
                 : "=q"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

inline std::uint16_t far_word(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value = 0;
    asm volatile("movw %w1, %%fs\n\t"
                 "movw %%fs:(%%bx), %0"
                 : "=r"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

// The segment of the program, its prefix (PSP) at offset 0.
inline std::uint16_t program_segment() {
    std::uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// A word of the program's own prefix.
inline std::uint16_t prefix_word(std::uint16_t offset) {
    return far_word(program_segment(), offset);
}

} // namespace newgame
