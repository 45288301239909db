/*
 * Reads the system's local time afresh on each call; milliseconds are cut to hundredths, so 987
 * gives 98.
 */
#include "platform/clock.hpp"

#include <windows.h>

namespace newgame {

TimeOfDay local_time_of_day() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

CalendarDate local_date() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return CalendarDate{now.wYear, now.wMonth, now.wDay};
}

} // namespace newgame
