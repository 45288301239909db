// What the DOS probes share: their output through DOS and the lines they build for it, their
// options, and the int 21h vector that the probes hook to stand between the run and DOS.
#pragma once

#include <cstddef>
#include <cstdint>

// LENGTH bytes of TEXT to standard output (handle 1), through int 21h function 40h.
void write_out(const char* text, std::size_t length);

// Whether TAIL (LENGTH bytes of the command tail) holds "/LETTER" at AT, in either case.
bool is_option(const char* tail, std::size_t length, std::size_t at, char letter);

// VALUE in decimal, or TEXT, written at AT, which moves past what was written.
void put_number(char*& at, unsigned value);
void put_text(char*& at, const char* text);

// Points int 21h at SEGMENT:OFFSET (int 21h function 25h).
void set_dos_vector(std::uint16_t offset, std::uint16_t segment);
