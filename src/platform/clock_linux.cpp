/*
 * Reads the system clock and splits it into local calendar fields, afresh on each call, so a date
 * and a time fetched separately can straddle midnight.
 */
#include "platform/clock.hpp"

#include <ctime>

namespace newgame {

namespace {

struct LocalNow {
    std::tm calendar{};
    long nanoseconds = 0;
};

LocalNow local_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    LocalNow local;
    localtime_r(&now.tv_sec, &local.calendar);
    local.nanoseconds = now.tv_nsec;
    return local;
}

} // namespace

TimeOfDay local_time_of_day() {
    const LocalNow now = local_now();
    // A leap second reads as :59, so that the value stays below one day.
    const int seconds = now.calendar.tm_sec > 59 ? 59 : now.calendar.tm_sec;
    // Integer division truncates, so 999,999,999 nanoseconds give 99 hundredths, never 100.
    return TimeOfDay{now.calendar.tm_hour, now.calendar.tm_min, seconds,
                     static_cast<int>(now.nanoseconds / 10'000'000)};
}

CalendarDate local_date() {
    const LocalNow now = local_now();
    // tm_year counts from 1900 and tm_mon from 0: 99 and 11 become December 1999.
    return CalendarDate{now.calendar.tm_year + 1900, now.calendar.tm_mon + 1, now.calendar.tm_mday};
}

} // namespace newgame
