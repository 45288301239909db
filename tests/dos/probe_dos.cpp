/*
 * Sends text out through DOS interrupts and builds lines in a caller's buffer, where the caller
 * provides the room and any terminating zero.
 */
#include "probe_dos.hpp"

void write_out(const char* text, std::size_t length) {
    std::uint16_t function = 0x4000;
    asm volatile("int $0x21"
                 : "+a"(function)
                 : "b"(std::uint16_t{1}), "c"(static_cast<std::uint16_t>(length)),
                   "d"(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(text)))
                 : "cc", "memory");
}

bool is_option(const char* tail, std::size_t length, std::size_t at, char letter) {
    // LETTER must be a capital: for 'S' the second comparison works out to 's'.
    return at + 1 < length && tail[at] == '/' &&
           (tail[at + 1] == letter || tail[at + 1] == letter - 'A' + 'a');
}

void put_number(char*& at, unsigned value) {
    // The higher digits go first: 250 recurses with 25, then 2; zero still writes one digit.
    if (value >= 10) {
        put_number(at, value / 10);
    }
    *at++ = static_cast<char>('0' + value % 10);
}

void put_text(char*& at, const char* text) {
    while (*text != '\0') {
        *at++ = *text++;
    }
}

void set_dos_vector(std::uint16_t offset, std::uint16_t segment) {
    // DOS takes the new segment in DS, so the program's own DS is restored before its data is used
    // again.
    asm volatile("push %%ds\n\t"
                 "movw %w[segment], %%ds\n\t"
                 "int $0x21\n\t"
                 "pop %%ds"
                 :
                 : "a"(0x2521), "d"(offset), [segment] "r"(segment)
                 : "memory");
}
