// A stand-in for COMMAND.COM: writes the command tail it was started with (the bytes after
// the length byte, up to the CR) into TAIL.TXT in the current directory, and ends with 0.
// Started in place of the interpreter, it shows which program the run started, and with what.
#include "platform/dos/dos_call_dos.hpp"

#include <cstdint>

namespace {

// The command tail in the program segment prefix: its length, then the bytes.
constexpr std::uintptr_t TAIL_LENGTH_OFFSET = 0x80;

} // namespace

extern "C" int dos_main() {
    using newgame::DosRegisters;
    const auto* tail = reinterpret_cast<const volatile std::uint8_t*>(TAIL_LENGTH_OFFSET);
    char text[128]{};
    const std::uint8_t length = tail[0] < sizeof text ? tail[0] : sizeof text - 1;
    for (std::uint8_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(tail[1 + i]);
    }
    static const char NAME[] = "TAIL.TXT";
    DosRegisters create{.ax = 0x3C00, .cx = 0, .dx = newgame::near_offset(NAME)};
    if (newgame::dos_call(create)) {
        return 1;
    }
    DosRegisters write{
        .ax = 0x4000, .bx = create.ax, .cx = length, .dx = newgame::near_offset(text)};
    const bool refused = newgame::dos_call(write);
    DosRegisters close{.ax = 0x3E00, .bx = create.ax};
    newgame::dos_call(close);
    return refused ? 1 : 0;
}
