// Local date and time of day from the system clock.
#pragma once

namespace newgame {

struct TimeOfDay {
    int hours = 0;      // 0..23
    int minutes = 0;    // 0..59
    int seconds = 0;    // 0..59
    int hundredths = 0; // 0..99, the rest of the second truncated
};

struct CalendarDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
};

TimeOfDay local_time_of_day();
CalendarDate local_date();

} // namespace newgame
