// mix_samples: track frames mixed per second, five noise tracks of a 2 min 13 s track.
#include <benchmark/benchmark.h>

#include "audio/mix.h"
#include "audio/track_timing.h"
#include "decaying_noise.h"
#include "track_settings_for_bench.h"

namespace {

void BM_mix_samples(benchmark::State& state)
{
    set_track_settings(120, 8, 3, 2);  // 256 beats: 128 s plus the 5 s tail
    const int frames = timing_from_settings().track_frames;
    // Noise to the last frame, so that the trim stops at once as in a busy track.
    const sample tracks[5] = {decaying_noise(frames, 1), decaying_noise(frames, 2), decaying_noise(frames, 3),
                              decaying_noise(frames, 4), decaying_noise(frames, 5)};
    sample mix;
    for (auto _ : state) {
        mix_samples(mix, tracks[0], tracks[1], tracks[2], tracks[3], tracks[4]);
        benchmark::DoNotOptimize(mix.left.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_mix_samples)->Unit(benchmark::kMillisecond);

}  // namespace
