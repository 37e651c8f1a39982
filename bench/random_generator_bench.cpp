// Draws a second from the C library's rand(), which takes a lock on every call, and from the
// run's generator, which draws the same numbers without one.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "score/random_generator.h"

namespace {

constexpr int kDrawsPerIteration = 1000;

void count_draws(benchmark::State& state)
{
    state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrawsPerIteration,
                                                   benchmark::Counter::kIsRate);
}

void BM_c_library_rand(benchmark::State& state)
{
    std::srand(1);
    for (auto _ : state)
        for (int k = 0; k < kDrawsPerIteration; ++k) benchmark::DoNotOptimize(std::rand());
    count_draws(state);
}
BENCHMARK(BM_c_library_rand);

void BM_run_rand(benchmark::State& state)
{
    run_srand(1);
    for (auto _ : state)
        for (int k = 0; k < kDrawsPerIteration; ++k) benchmark::DoNotOptimize(run_rand());
    count_draws(state);
}
BENCHMARK(BM_run_rand);

}  // namespace
