#include "platform/console.hpp"
#include "platform/dos/dos_call_dos.hpp"

namespace newgame {

namespace {

// IOCTL's device information (int 21h AX=4400h).
constexpr std::uint16_t DEVICE_BIT = 0x80;
constexpr std::uint16_t CONSOLE_INPUT_BIT = 0x01;
constexpr std::uint16_t CONSOLE_OUTPUT_BIT = 0x02;

// The BIOS data area: the screen's columns, its last row (EGA and later; 0 before), and the
// timer's tick count, about 18.2 a second, back to 0 at midnight.
constexpr std::uint16_t BIOS_SEGMENT = 0x0040;
constexpr std::uint16_t BIOS_COLUMNS = 0x004A;
constexpr std::uint16_t BIOS_LAST_ROW = 0x0084;
constexpr std::uint16_t BIOS_TICKS = 0x006C;
constexpr std::uint32_t TICKS_PER_DAY = 0x1800B0;
constexpr std::uint8_t NORMAL_TEXT = 0x07; // light grey on black

bool handle_is(std::uint16_t handle, std::uint16_t console_bit) {
    DosRegisters registers{.ax = 0x4400, .bx = handle};
    return !dos_call(registers) && (registers.dx & DEVICE_BIT) != 0 &&
           (registers.dx & console_bit) != 0;
}

std::uint32_t ticks_now() {
    return (static_cast<std::uint32_t>(far_word(BIOS_SEGMENT, BIOS_TICKS + 2)) << 16) |
           far_word(BIOS_SEGMENT, BIOS_TICKS);
}

// Text modes 0 to 3 and 7; in a graphics mode a blank has the background's colour, 0.
bool is_text_mode(std::uint8_t mode) {
    return mode <= 3 || mode == 7;
}

// One video BIOS call (int 10h); some BIOSes lose BP in the scroll functions.
void video_call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
    asm volatile("push %%bp\n\t"
                 "int $0x10\n\t"
                 "pop %%bp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "si", "di", "cc", "memory");
}

} // namespace

ConsoleFlags read_console_flags() {
    return ConsoleFlags{handle_is(1, CONSOLE_OUTPUT_BIT), handle_is(0, CONSOLE_INPUT_BIT)};
}

void write_standard_output(std::string_view bytes) {
    while (!bytes.empty()) {
        DosRegisters registers{
            .ax = 0x4000,
            .bx = 1,
            .cx = static_cast<std::uint16_t>(bytes.size() < 0xFE00U ? bytes.size() : 0xFE00U),
            .dx = near_offset(bytes.data())};
        if (dos_call(registers) || registers.ax == 0) {
            return; // nowhere left to write to
        }
        bytes.remove_prefix(registers.ax);
    }
}

// Through the video BIOS, so that the display is cleared whatever standard output leads to.
void clear_screen() {
    std::uint16_t bx = 0;
    std::uint16_t mode_columns = 0x0F00;
    asm volatile("push %%bp\n\t"
                 "int $0x10\n\t"
                 "pop %%bp"
                 : "+a"(mode_columns), "=b"(bx)
                 :
                 : "cx", "dx", "si", "di", "cc", "memory");
    const std::uint8_t mode = mode_columns & 0x7F; // bit 7: the mode was set without clearing
    const std::uint8_t page = bx >> 8;
    std::uint16_t columns = far_word(BIOS_SEGMENT, BIOS_COLUMNS);
    if (columns == 0 || columns > 0xFF) {
        columns = mode_columns >> 8;
    }
    std::uint8_t last_row = far_byte(BIOS_SEGMENT, BIOS_LAST_ROW);
    if (last_row == 0) {
        last_row = 24; // a BIOS before the EGA keeps no row count: 25 rows
    }
    const std::uint8_t blank = is_text_mode(mode) ? NORMAL_TEXT : 0;
    // Scroll the whole screen by 0 lines (AH=06h, AL=0): every cell a blank.
    video_call(0x0600, static_cast<std::uint16_t>(blank << 8), 0,
               static_cast<std::uint16_t>((last_row << 8) | ((columns - 1) & 0xFF)));
    // The cursor top left (AH=02h) on the page shown.
    video_call(0x0200, static_cast<std::uint16_t>(page << 8), 0, 0);
}

// Timed by the BIOS tick count, which counts on while DOS does nothing; a pause over
// midnight counts on from 0.
void pause_for_milliseconds(unsigned milliseconds) {
    // 1,000 ms are 18.2065 ticks; one more, so that the pause is never shorter.
    const std::uint32_t ticks = milliseconds * 182UL / 10'000UL + 1;
    const std::uint32_t start = ticks_now();
    for (;;) {
        const std::uint32_t now = ticks_now();
        const std::uint32_t elapsed = now >= start ? now - start : now + TICKS_PER_DAY - start;
        if (elapsed >= ticks) {
            return;
        }
    }
}

// Flushes DOS's type-ahead (AH=0Ch with no function to follow).
void discard_typed_keys() {
    DosRegisters registers{.ax = 0x0C00};
    dos_call(registers);
}

// A key that sends two codes (0, then the key's own) is read whole. The break keys are keys
// like any other to AH=07h, which neither echoes nor checks for them.
void read_one_key_unseen() {
    DosRegisters registers{.ax = 0x0700};
    dos_call(registers);
    if ((registers.ax & 0xFF) == 0) {
        registers.ax = 0x0700;
        dos_call(registers);
    }
}

} // namespace newgame
