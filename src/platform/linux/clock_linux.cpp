#include "platform/clock.hpp"

#include <ctime>

namespace newgame {

namespace {

struct LocalNow {
    std::tm calendar{};
    long nanoseconds = 0;
};

// The last second turned into local time. The passes read the clock several hundred times
// within a few milliseconds, and turning a second into local time costs far more than
// reading the clock; a reading in the same second as the last one reuses its result, which
// is exact, since local time changes only from one second to the next.
struct ConvertedSecond {
    bool valid = false;
    time_t second = 0;
    std::tm calendar{};
};
ConvertedSecond last_converted;

LocalNow local_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (!last_converted.valid || last_converted.second != now.tv_sec) {
        localtime_r(&now.tv_sec, &last_converted.calendar);
        last_converted.second = now.tv_sec;
        last_converted.valid = true;
    }
    return LocalNow{last_converted.calendar, now.tv_nsec};
}

} // namespace

TimeOfDay local_time_of_day() {
    const LocalNow now = local_now();
    // A leap second reads as :59, so that the value stays below one day.
    const int seconds = now.calendar.tm_sec > 59 ? 59 : now.calendar.tm_sec;
    return TimeOfDay{now.calendar.tm_hour, now.calendar.tm_min, seconds,
                     static_cast<int>(now.nanoseconds / 10'000'000)};
}

CalendarDate local_date() {
    const LocalNow now = local_now();
    return CalendarDate{now.calendar.tm_year + 1900, now.calendar.tm_mon + 1, now.calendar.tm_mday};
}

} // namespace newgame
