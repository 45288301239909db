#include "platform/clock.hpp"

#include <cstdint>

namespace newgame {

// DOS's own time of day (int 21h AH=2Ch) and date (AH=2Ah), so that whatever answers these
// calls, a resident program freezing the clock included, decides the world.

TimeOfDay local_time_of_day() {
    std::uint16_t function = 0x2C00;
    std::uint16_t hours_minutes = 0;
    std::uint16_t seconds_hundredths = 0;
    asm volatile("int $0x21"
                 : "+a"(function), "=c"(hours_minutes), "=d"(seconds_hundredths)
                 :
                 : "cc", "memory");
    return TimeOfDay{hours_minutes >> 8, hours_minutes & 0xFF, seconds_hundredths >> 8,
                     seconds_hundredths & 0xFF};
}

CalendarDate local_date() {
    std::uint16_t function = 0x2A00; // AL comes back with the day of the week
    std::uint16_t year = 0;
    std::uint16_t month_day = 0;
    asm volatile("int $0x21" : "+a"(function), "=c"(year), "=d"(month_day) : : "cc", "memory");
    return CalendarDate{year, month_day >> 8, month_day & 0xFF};
}

} // namespace newgame
