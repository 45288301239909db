// The random source: a draw, and a reseed that reads the time-of-day clock.
#include "world/random_source.hpp"

#include <benchmark/benchmark.h>

namespace newgame {
namespace {

void BM_roll(benchmark::State& state) {
    RandomSource source;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(roll(source, n));
    }
}
BENCHMARK(BM_roll)->Arg(16)->Arg(144);

void BM_reseed_from_clock(benchmark::State& state) {
    RandomSource source;
    for (auto _ : state) {
        reseed_from_clock(source);
        benchmark::DoNotOptimize(source.state);
    }
}
BENCHMARK(BM_reseed_from_clock);

// The reseed without the clock, to tell the clock's share apart.
void BM_reseed_fixed_value(benchmark::State& state) {
    RandomSource source;
    ClockValue clock_value{0x4728C000}; // 43,200 s
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock_value);
        reseed(source, clock_value);
        benchmark::DoNotOptimize(source.state);
    }
}
BENCHMARK(BM_reseed_fixed_value);

} // namespace
} // namespace newgame
