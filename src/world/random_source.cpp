#include "world/random_source.hpp"

#include <bit>
#include <cmath>

namespace newgame {

namespace {

constexpr long MINUTES_PER_HOUR = 60;
constexpr long SECONDS_PER_MINUTE = 60;
constexpr long HUNDREDTHS_PER_SECOND = 100;
// The seed word is bits 48 to 63 of the widened clock value's pattern, XOR bits 32 to 47.
constexpr unsigned SEED_HIGH_BITS_SHIFT = 48;
constexpr unsigned SEED_LOW_BITS_SHIFT = 32;
constexpr std::uint64_t SEED_WORD_MASK = 0xFFFF;
// A reseed puts the seed word into bits 8 to 23 of the state; bits 0 to 7 carry over.
constexpr unsigned CARRIED_STATE_BITS = 8;
constexpr std::uint32_t CARRIED_STATE_MASK = (1U << CARRIED_STATE_BITS) - 1;

float read_clock_seconds() {
    return clock_seconds_of(local_time_of_day());
}

} // namespace

float clock_seconds_of(const TimeOfDay& time) {
    const long total =
        ((static_cast<long>(time.hours) * MINUTES_PER_HOUR + time.minutes) * SECONDS_PER_MINUTE +
         time.seconds) *
            HUNDREDTHS_PER_SECOND +
        time.hundredths;
    // Dividing in double and rounding once to single gives the nearest single-precision
    // value for every hundredth of the day.
    return static_cast<float>(static_cast<double>(total) /
                              static_cast<double>(HUNDREDTHS_PER_SECOND));
}

std::uint16_t seed_word(float clock_value) {
    const auto pattern = std::bit_cast<std::uint64_t>(static_cast<double>(clock_value));
    return static_cast<std::uint16_t>(
        ((pattern >> SEED_HIGH_BITS_SHIFT) ^ (pattern >> SEED_LOW_BITS_SHIFT)) & SEED_WORD_MASK);
}

void reseed(RandomSource& source, float clock_value) {
    source.state = (static_cast<std::uint32_t>(seed_word(clock_value)) << CARRIED_STATE_BITS) |
                   (source.state & CARRIED_STATE_MASK);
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
