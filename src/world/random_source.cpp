#include "world/random_source.hpp"

#include <bit>
#include <cmath>

namespace newgame {

namespace {

float read_clock_seconds() {
    return clock_seconds_of(local_time_of_day());
}

} // namespace

float clock_seconds_of(const TimeOfDay& time) {
    const long total =
        ((static_cast<long>(time.hours) * 60 + time.minutes) * 60 + time.seconds) * 100 +
        time.hundredths;
    // Dividing in double and rounding once to single gives the nearest single-precision
    // value for every hundredth of the day.
    return static_cast<float>(static_cast<double>(total) / 100.0);
}

std::uint16_t seed_word(float clock_value) {
    const auto pattern = std::bit_cast<std::uint64_t>(static_cast<double>(clock_value));
    return static_cast<std::uint16_t>(((pattern >> 48) ^ (pattern >> 32)) & 0xFFFFU);
}

void reseed(RandomSource& source, float clock_value) {
    source.state =
        (static_cast<std::uint32_t>(seed_word(clock_value)) << 8) | (source.state & 0xFFU);
}

void reseed_from_clock(RandomSource& source) {
    reseed(source, read_clock_seconds());
}

double next_fraction(RandomSource& source) {
    source.state = (source.state * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & RANDOM_STATE_MASK;
    // Scaling by a power of two is exact, as ldexp would be, without needing libm.
    constexpr double STATE_SCALE = 0x1p-24;
    return static_cast<double>(source.state) * STATE_SCALE;
}

int roll(RandomSource& source, int n) {
    // Exact in double: a 24-bit fraction times n <= 144 needs at most 32 significant bits.
    return static_cast<int>(std::floor(next_fraction(source) * n)) + 1;
}

} // namespace newgame
