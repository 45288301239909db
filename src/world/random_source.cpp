#include "world/random_source.hpp"

namespace newgame {

namespace {

constexpr std::uint32_t MINUTES_PER_HOUR = 60;
constexpr std::uint32_t SECONDS_PER_MINUTE = 60;
constexpr std::uint32_t HUNDREDTHS_PER_SECOND = 100;

// IEEE 754 single precision: 23 fraction bits below an implicit leading 1, exponent bias 127.
constexpr unsigned SINGLE_FRACTION_BITS = 23;
constexpr std::uint32_t SINGLE_FRACTION_MASK = (1U << SINGLE_FRACTION_BITS) - 1;
constexpr std::uint32_t SINGLE_EXPONENT_MASK = 0xFF;
constexpr int SINGLE_BIAS = 127;
// Double precision: 52 fraction bits, exponent bias 1023; the upper word holds the exponent
// from bit 20 on and the top 20 fraction bits.
constexpr unsigned DOUBLE_HIGH_FRACTION_BITS = 20;
constexpr int DOUBLE_BIAS = 1023;
constexpr unsigned FRACTION_BITS_IN_LOW_WORD = 52 - 32;
constexpr unsigned SINGLE_BITS_IN_LOW_WORD = SINGLE_FRACTION_BITS - FRACTION_BITS_IN_LOW_WORD;

// The seed word is bits 48 to 63 of the widened pattern XOR bits 32 to 47: the upper word's
// two halves.
constexpr unsigned HALF_WORD_BITS = 16;
constexpr std::uint32_t HALF_WORD_MASK = 0xFFFF;
// A reseed puts the seed word into bits 8 to 23 of the state; bits 0 to 7 carry over.
constexpr unsigned CARRIED_STATE_BITS = 8;
constexpr std::uint32_t CARRIED_STATE_MASK = (1U << CARRIED_STATE_BITS) - 1;

// The upper 32 bits of the widened pattern: the exponent rebiased, the fraction's top 20 bits.
// Widening is exact; the lowest three fraction bits go to the lower word, and to no seed.
std::uint32_t widened_high_word(ClockValue clock_value) {
    const std::uint32_t exponent =
        (clock_value.single_bits >> SINGLE_FRACTION_BITS) & SINGLE_EXPONENT_MASK;
    if (exponent == 0) {
        return 0; // only zero: a hundredth is far above the single-precision subnormals
    }
    const std::uint32_t fraction = clock_value.single_bits & SINGLE_FRACTION_MASK;
    return ((exponent - SINGLE_BIAS + DOUBLE_BIAS) << DOUBLE_HIGH_FRACTION_BITS) |
           (fraction >> SINGLE_BITS_IN_LOW_WORD);
}

} // namespace

// total / 100 rounded to the nearest single-precision number, to even on a tie: the total is
// shifted until the quotient has its 24 significant bits (the shifted total then stays below
// 100 * 2^24, so 32-bit division serves), and the shift gives the exponent.
ClockValue clock_seconds_of(const TimeOfDay& time) {
    const std::uint32_t total = ((static_cast<std::uint32_t>(time.hours) * MINUTES_PER_HOUR +
                                  static_cast<std::uint32_t>(time.minutes)) *
                                     SECONDS_PER_MINUTE +
                                 static_cast<std::uint32_t>(time.seconds)) *
                                    HUNDREDTHS_PER_SECOND +
                                static_cast<std::uint32_t>(time.hundredths);
    if (total == 0) {
        return ClockValue{0};
    }
    constexpr std::uint32_t LEAST_SHIFTED = HUNDREDTHS_PER_SECOND << SINGLE_FRACTION_BITS;
    int shift = 0;
    while ((total << shift) < LEAST_SHIFTED) {
        ++shift;
    }
    const std::uint32_t shifted = total << shift;
    std::uint32_t quotient = shifted / HUNDREDTHS_PER_SECOND;
    const std::uint32_t remainder = shifted % HUNDREDTHS_PER_SECOND;
    constexpr std::uint32_t HALF = HUNDREDTHS_PER_SECOND / 2;
    if (remainder > HALF || (remainder == HALF && (quotient & 1U) != 0)) {
        ++quotient;
    }
    if (quotient >> (SINGLE_FRACTION_BITS + 1) != 0) { // rounded up to the next power of two
        quotient >>= 1;
        --shift;
    }
    const auto exponent =
        static_cast<std::uint32_t>(SINGLE_BIAS + static_cast<int>(SINGLE_FRACTION_BITS) - shift);
    return ClockValue{(exponent << SINGLE_FRACTION_BITS) | (quotient & SINGLE_FRACTION_MASK)};
}

ClockValue read_clock_seconds() {
    return clock_seconds_of(local_time_of_day());
}

std::uint64_t widened_pattern(ClockValue clock_value) {
    const std::uint32_t low = clock_value.single_bits << (32 - SINGLE_BITS_IN_LOW_WORD);
    return (static_cast<std::uint64_t>(widened_high_word(clock_value)) << 32) | low;
}

std::uint16_t seed_word(ClockValue clock_value) {
    const std::uint32_t high = widened_high_word(clock_value);
    return static_cast<std::uint16_t>(((high >> HALF_WORD_BITS) ^ high) & HALF_WORD_MASK);
}

void reseed(RandomSource& source, ClockValue clock_value) {
    source.state = (static_cast<std::uint32_t>(seed_word(clock_value)) << CARRIED_STATE_BITS) |
                   (source.state & CARRIED_STATE_MASK);
}

void reseed_from_clock(RandomSource& source) {
    reseed(source, read_clock_seconds());
}

Fraction next_fraction(RandomSource& source) {
    source.state = (source.state * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & RANDOM_STATE_MASK;
    return Fraction{source.state};
}

int roll(RandomSource& source, int n) {
    // floor(fraction * n) + 1: a 24-bit fraction times n <= 144 fits 32 bits.
    return static_cast<int>((next_fraction(source).bits * static_cast<std::uint32_t>(n)) >>
                            FRACTION_BITS) +
           1;
}

} // namespace newgame
