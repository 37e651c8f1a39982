// thin_out over 1 000 to 64 000 slots at densities 0, 50 and 100; the fitted complexity
// shows how its cost grows with the slot count. Each iteration refills the pattern first,
// a memset that is small beside the draws.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "patterns/pattern.h"
#include "score/random_generator.h"

namespace {

void BM_thin_out(benchmark::State& state, int density)
{
    const auto slots = static_cast<std::size_t>(state.range(0));
    pattern p(slots, 'A');
    run_srand(1);
    for (auto _ : state) {
        std::fill(p.begin(), p.end(), 'A');
        thin_out(p, density);
        benchmark::DoNotOptimize(p.data());
    }
    state.SetComplexityN(state.range(0));
}

void slot_counts(benchmark::internal::Benchmark* b)
{
    for (int slots = 1000; slots <= 64000; slots *= 2) b->Arg(slots);
}

BENCHMARK_CAPTURE(BM_thin_out, density_0, 0)->Apply(slot_counts)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_thin_out, density_50, 50)->Apply(slot_counts)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_thin_out, density_100, 100)->Apply(slot_counts)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
