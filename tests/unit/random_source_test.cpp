/*
 * Checks the path from a time of day to a random number. clock_seconds_of turns the time into the
 * bits of a single-precision number, seed_word folds these into 16 bits, reseed puts them above
 * the low byte of a 24-bit state, and next_fraction and roll move that state on. Because reseed
 * leaves the low byte alone, the result depends on earlier draws as well as on the clock.
 */
#include "world/random_source.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace newgame {
namespace {

// The clock value of a single-precision number, as the program carries it.
ClockValue clock_value_of(float value) {
    return ClockValue{std::bit_cast<std::uint32_t>(value)};
}

// Splits hundredths of a second since midnight: 7000001 gives 19 hours, 26 minutes, 40 seconds and
// 1 hundredth.
TimeOfDay time_of(int total) {
    return TimeOfDay{total / 360000, total / 6000 % 60, total / 100 % 60, total % 100};
}

struct ClockCase {
    TimeOfDay time;
    float value;
    std::uint16_t seed;
};

TEST(RandomSourceClock, SeedWordsForTheListedReadings) {
    // The seed is the exclusive or of the two upper 16-bit words of the value widened to double:
    // 43200 is 0x40E5180000000000, and 0x40E5 with 0x1800 gives 0x58E5. The three lowest bits of
    // the single fall below those words, so 70000 and 70000.0078125 share a seed.
    const ClockCase cases[] = {
        {{0, 0, 0, 0}, 0.0F, 0x0000},
        {{0, 0, 1, 0}, 1.0F, 0x3FF0},
        {{12, 0, 0, 0}, 43200.0F, 0x58E5},
        {{12, 0, 0, 5}, 43200.05078125F, 0x58E4},
        {{19, 26, 40, 0}, 70000.0F, 0x57F1},
        {{19, 26, 40, 1}, 70000.0078125F, 0x57F1},
        {{23, 59, 59, 99}, 86399.9921875F, 0x570A},
    };
    for (const ClockCase& c : cases) {
        const ClockValue value = clock_seconds_of(c.time);
        EXPECT_EQ(std::bit_cast<float>(value.single_bits), c.value)
            << c.time.hours << ":" << c.time.minutes;
        EXPECT_EQ(seed_word(value), c.seed) << c.value;
    }
}

// The integer path against the floating-point one that it replaces: dividing in double,
// rounding once to single and widening back, for every hundredth of the day.
TEST(RandomSourceClock, IntegerClockValueIsTheFloatOneForEveryHundredth) {
    // Below zero, so that the first reading, 0.0, already counts as greater.
    float previous = -1.0F;
    for (int total = 0; total < 8'640'000; ++total) {
        const auto expected = static_cast<float>(static_cast<double>(total) / 100.0);
        const ClockValue value = clock_seconds_of(time_of(total));
        ASSERT_EQ(value.single_bits, std::bit_cast<std::uint32_t>(expected)) << total;
        ASSERT_EQ(widened_pattern(value),
                  std::bit_cast<std::uint64_t>(static_cast<double>(expected)))
            << total;
        const auto pattern = std::bit_cast<std::uint64_t>(static_cast<double>(expected));
        ASSERT_EQ(seed_word(value), static_cast<std::uint16_t>((pattern >> 48) ^ (pattern >> 32)))
            << total;
        // Every hundredth a different value, all below one day.
        ASSERT_GT(expected, previous) << total;
        // From 65536 up a single steps by 1/128 second, less than a hundredth, so rounding merges
        // no neighbours; the last reading, 86399.99, becomes 86399.9921875.
        ASSERT_LT(expected, 86400.0F);
        previous = expected;
    }
}

TEST(RandomSourceDraws, ThreeDrawsAfterAReseedAtNoon) {
    RandomSource source;
    EXPECT_EQ(source.state, 327'680U);
    reseed(source, clock_value_of(43200.0F));
    EXPECT_EQ(source.state, 0x58E500U);

    // A copy taken before the draws, so the rolls meet the same three states. The first, 9236419
    // of 2^24, is about 0.5505; times 16 that is 8.8, which makes the roll 9.
    RandomSource for_rolls = source;
    next_fraction(source);
    EXPECT_EQ(source.state, 9'236'419U);
    next_fraction(source);
    EXPECT_EQ(source.state, 8'625'018U);
    next_fraction(source);
    EXPECT_EQ(source.state, 1'520'725U);

    EXPECT_EQ(roll(for_rolls, 16), 9);
    EXPECT_EQ(roll(for_rolls, 15), 8);
    EXPECT_EQ(roll(for_rolls, 10), 1);
}

TEST(RandomSourceDraws, MidnightSeedKeepsOnlyTheLowByte) {
    RandomSource source{0xABCDEF};
    reseed(source, clock_value_of(0.0F));
    EXPECT_EQ(source.state, 0xEFU);
}

TEST(RandomSourceDraws, SameReadingTwiceWithADrawBetweenDiffersOnlyInTheLowByte) {
    RandomSource source;
    reseed(source, clock_value_of(43200.0F));
    const std::uint32_t first = source.state;
    next_fraction(source);
    reseed(source, clock_value_of(43200.0F));
    EXPECT_NE(source.state, first);
    EXPECT_EQ(source.state >> 8, first >> 8);
}

TEST(RandomSourceDraws, RollCoversOneToNAtTheExtremes) {
    // The state after the draw decides: find the states before it that lead to 0 and 2^24-1.
    // The multiplier is odd, so the map is a bijection; search the 24-bit space.
    std::uint32_t to_zero = 0;
    std::uint32_t to_top = 0;
    for (std::uint32_t s = 0; s <= RANDOM_STATE_MASK; ++s) {
        const std::uint32_t next = (s * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & RANDOM_STATE_MASK;
        if (next == 0) {
            to_zero = s;
        }
        if (next == RANDOM_STATE_MASK) {
            to_top = s;
        }
    }
    // At the top state the fraction is just under 1, so even 144 times it stays below 144 and the
    // roll cannot reach n + 1. Each roll needs a fresh source because it moves the state on.
    for (const int n : {1, 10, 15, 16, 100, 144}) {
        RandomSource low{to_zero};
        EXPECT_EQ(roll(low, n), 1);
        RandomSource high{to_top};
        EXPECT_EQ(roll(high, n), n);
    }
    RandomSource low{to_zero};
    EXPECT_EQ(next_fraction(low).bits, 0U);
    RandomSource high{to_top};
    EXPECT_EQ(next_fraction(high).bits, RANDOM_STATE_MASK);
}

TEST(RandomSourceDraws, LowByteFollowsItsOwnSequenceOfPeriod256) {
    RandomSource source;
    std::uint32_t low = 0;
    for (int draw = 0; draw < 256; ++draw) {
        reseed(source,
               clock_value_of(static_cast<float>(draw * 37 % 86400))); // reseeds never disturb it
        next_fraction(source);
        // Products and sums carry only upwards, so the low byte of the next state depends on the
        // present low byte alone. From 0 it goes to 195, then 122, and is back at 0 after 256
        // draws.
        low = (253 * low + 195) % 256;
        ASSERT_EQ(source.state & 0xFFU, low);
    }
    EXPECT_EQ(low, 0U);
}

} // namespace
} // namespace newgame
