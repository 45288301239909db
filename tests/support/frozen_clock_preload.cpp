// Preloaded into newgame by the tests that must see the program's own descriptors: a clock
// that stands still at NEWGAME_TEST_CLOCK ("SECONDS.NANOSECONDS" since the epoch, nine digits
// of nanoseconds), kept in this process's memory alone. It opens no file and makes no shared
// state, so that a standard handle closed before the start is still closed when the program
// looks at it (libfaketime's shared segment would take the lowest free descriptor first).
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

struct Frozen {
    bool set = false;
    timespec at{};
};

Frozen frozen_reading() {
    Frozen frozen;
    const char* text = std::getenv("NEWGAME_TEST_CLOCK");
    if (text == nullptr) {
        return frozen;
    }
    char* end = nullptr;
    const long long seconds = std::strtoll(text, &end, 10);
    if (end == text || *end != '.') {
        return frozen;
    }
    const char* digits = end + 1;
    const long nanoseconds = std::strtol(digits, &end, 10);
    if (end - digits != 9 || *end != '\0' || nanoseconds < 0) {
        return frozen;
    }
    frozen.set = true;
    frozen.at.tv_sec = static_cast<time_t>(seconds);
    frozen.at.tv_nsec = nanoseconds;
    return frozen;
}

const Frozen& reading() {
    static const Frozen frozen = frozen_reading();
    return frozen;
}

bool is_wall_clock(clockid_t clock) {
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* now) {
    if (is_wall_clock(clock) && reading().set) {
        *now = reading().at;
        return 0;
    }
    return static_cast<int>(syscall(SYS_clock_gettime, clock, now));
}

extern "C" int gettimeofday(timeval* now, void* /*zone*/) {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    now->tv_sec = at.tv_sec;
    now->tv_usec = static_cast<suseconds_t>(at.tv_nsec / 1000);
    return 0;
}

extern "C" time_t time(time_t* now) {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    if (now != nullptr) {
        *now = at.tv_sec;
    }
    return at.tv_sec;
}
