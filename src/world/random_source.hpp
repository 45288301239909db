// The run's one random generator: a 24-bit linear congruential generator that the passes
// reseed from the time-of-day clock. A reseed replaces the upper 16 bits of the state; the
// lowest 8 bits carry over.
#pragma once

#include "platform/clock.hpp"

#include <cstdint>

namespace newgame {

constexpr std::uint32_t RANDOM_INITIAL_STATE = 0x050000;
constexpr std::uint32_t RANDOM_MULTIPLIER = 0xFD43FD;
constexpr std::uint32_t RANDOM_INCREMENT = 0xC39EC3;
constexpr std::uint32_t RANDOM_STATE_MASK = 0xFFFFFF; // the state is 24 bits

struct RandomSource {
    std::uint32_t state = RANDOM_INITIAL_STATE;
};

// Seconds since local midnight, to the hundredth, as a single-precision number.
float clock_seconds_of(const TimeOfDay& time);
// The 16-bit seed from the double-precision pattern of the widened clock value.
std::uint16_t seed_word(float clock_value);
void reseed(RandomSource& source, float clock_value);
void reseed_from_clock(RandomSource& source);
// Advances the state and returns it divided by 2^24.
double next_fraction(RandomSource& source);
// One draw turned into a whole number 1..n (n from 1 to 144).
int roll(RandomSource& source, int n);

} // namespace newgame
