// render_sample and render_block: frames added per second. A strike on every slot at tempo
// 120 (some seven hits overlap at any frame) with 1.75 s variants, the kit's middle length;
// the 5 s tail holds every hit whole, so each strike adds the variant's full length. Each
// iteration records the hits and renders the whole track a block at a time into one block.
#include <benchmark/benchmark.h>

#include <array>

#include "audio/block_source.h"
#include "audio/render.h"
#include "score/track_timing.h"
#include "score/random_generator.h"
#include "decaying_noise.h"
#include "track_settings_for_bench.h"

namespace {

void BM_render_sample(benchmark::State& state)
{
    const int measures = static_cast<int>(state.range(0));
    set_track_settings(120, measures, 1, 1);
    const int variant_frames = kFramesPerSecond * 7 / 4;
    const std::array<sample, 5> v = noise_variants(variant_frames);
    const pattern line(static_cast<std::size_t>(track_length), 'X');
    run_srand(1);
    drum_track track;
    float left[kBlockFrames], right[kBlockFrames];
    for (auto _ : state) {
        render_sample(track, line, v[0], v[1], v[2], v[3], v[4]);
        for (std::int64_t from = 0; from < track.frames; from += kBlockFrames) {
            render_block(track, from, kBlockFrames, left, right);
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        }
    }
    const double added = static_cast<double>(track_length) * variant_frames;
    state.counters["added frames/s"] =
        benchmark::Counter(added * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["track frames"] = timing_from_settings().track_frames;
}
BENCHMARK(BM_render_sample)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
