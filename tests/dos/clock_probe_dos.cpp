// The DOS probe: shows what the start-up stub handed on and what DOS's clock answers.
//   PROBE        one line for the clock as it reads now
//   PROBE /V     the DOS version, as "DOS 3.30", as a constructor read it
//   PROBE /W     the day of the week that DOS's get-date gives, 0 (Sunday) to 6
//   PROBE /E n   nothing written, exit status n (0..255)
#include "clock_probe.hpp"
#include "probe_dos.hpp"

#include <cstdint>

namespace {

// The command line's text, from the program segment prefix: a length byte at 80h, then
// the text.
const char* command_tail(std::size_t& length) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the prefix is at a fixed place
    const auto* tail = reinterpret_cast<const unsigned char*>(std::uintptr_t{0x80});
    length = tail[0];
    return reinterpret_cast<const char*>(tail + 1);
}

std::uint16_t dos_version() {
    std::uint16_t version = 0x3000;
    asm volatile("int $0x21" : "+a"(version) : : "bx", "cx", "cc");
    return version;
}

// Read by a constructor, so that /V shows the start-up stub running constructors: without
// them it would say 0.00.
const std::uint16_t version_at_start = dos_version();

int show_version() {
    const int major = version_at_start & 0xFF;
    const int minor = version_at_start >> 8;
    char text[] = "DOS 0.00\r\n";
    text[4] = static_cast<char>('0' + major % 10);
    text[6] = static_cast<char>('0' + minor / 10 % 10);
    text[7] = static_cast<char>('0' + minor % 10);
    write_out(text, sizeof text - 1);
    return 0;
}

int show_weekday() {
    std::uint16_t function = 0x2A00;
    asm volatile("int $0x21" : "+a"(function) : : "cx", "dx", "cc");
    char text[] = "0\r\n";
    text[0] = static_cast<char>('0' + (function & 0xFF) % 10);
    write_out(text, sizeof text - 1);
    return 0;
}

} // namespace

extern "C" int dos_main() {
    std::size_t length = 0;
    const char* tail = command_tail(length);
    std::size_t at = 0;
    while (at < length && tail[at] == ' ') {
        ++at;
    }
    if (is_option(tail, length, at, 'V')) {
        return show_version();
    }
    if (is_option(tail, length, at, 'W')) {
        return show_weekday();
    }
    if (is_option(tail, length, at, 'E')) {
        int status = 0;
        for (at += 2; at < length; ++at) {
            if (tail[at] >= '0' && tail[at] <= '9') {
                status = status * 10 + (tail[at] - '0');
            }
        }
        return status & 0xFF;
    }
    const newgame::ClockLine line = newgame::clock_line();
    write_out(line.text, line.length);
    return 0;
}
