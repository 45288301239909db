// The run's one random generator: a 24-bit linear congruential generator that the passes
// reseed from the time-of-day clock. A reseed replaces the upper 16 bits of the state; the
// lowest 8 bits carry over. All of it is integer arithmetic: the clock value is carried as the
// bit pattern of the single-precision number it is, and a fraction as 24-bit fixed point, so
// that no build needs floating point (a DOS machine may have no FPU).
#pragma once

#include "platform/clock.hpp"

#include <cstdint>

namespace newgame {

constexpr std::uint32_t RANDOM_INITIAL_STATE = 0x050000;
constexpr std::uint32_t RANDOM_MULTIPLIER = 0xFD43FD;
constexpr std::uint32_t RANDOM_INCREMENT = 0xC39EC3;
constexpr std::uint32_t RANDOM_STATE_MASK = 0xFFFFFF; // the state is 24 bits
constexpr unsigned FRACTION_BITS = 24;

struct RandomSource {
    std::uint32_t state = RANDOM_INITIAL_STATE;
};

// Seconds since local midnight, to the hundredth: the IEEE 754 single-precision pattern of the
// nearest single-precision number (0 <= value < 86,400).
struct ClockValue {
    std::uint32_t single_bits = 0;
};

// A number in [0, 1): bits / 2^24.
struct Fraction {
    std::uint32_t bits = 0;
};

ClockValue clock_seconds_of(const TimeOfDay& time);
ClockValue read_clock_seconds();
// The 64-bit pattern of the clock value widened to double precision.
std::uint64_t widened_pattern(ClockValue clock_value);
// The 16-bit seed from the double-precision pattern of the widened clock value.
std::uint16_t seed_word(ClockValue clock_value);
void reseed(RandomSource& source, ClockValue clock_value);
void reseed_from_clock(RandomSource& source);
// Advances the state and returns it divided by 2^24.
Fraction next_fraction(RandomSource& source);
// One draw turned into a whole number 1..n (n from 1 to 144).
int roll(RandomSource& source, int n);

} // namespace newgame
