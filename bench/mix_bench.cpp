// mix_record::read_block: track frames mixed per second, five drums striking every slot of a
// 2 min 13 s track with 1.75 s variants, rendered and mixed a block at a time, plain and looped.
#include <benchmark/benchmark.h>

#include <array>

#include "audio/mix.h"
#include "score/track_timing.h"
#include "score/random_generator.h"
#include "decaying_noise.h"
#include "track_settings_for_bench.h"

namespace {

// Looped, every track is folded onto the 128 s of its measures: the 5 s tail is rendered onto
// the start, and nothing is trimmed; frames/s counts the frames mixed either way.
void mix_blocks(benchmark::State& state, bool looped)
{
    set_track_settings(120, 8, 3, 2);  // 256 beats: 128 s plus the 5 s tail
    const int variant_frames = kFramesPerSecond * 7 / 4;
    const std::array<sample, 5> v = noise_variants(variant_frames);
    const pattern line(static_cast<std::size_t>(track_length), 'X');
    run_srand(1);
    drum_track tracks[5];
    for (drum_track& track : tracks) render_sample(track, line, v[0], v[1], v[2], v[3], v[4]);
    mix_record mix;
    if (looped)
        mix_looped(mix, tracks[0], tracks[1], tracks[2], tracks[3], tracks[4], std::int64_t{track_length} * timing_from_settings().frames_per_slot);
    else
        mix_samples(mix, tracks[0], tracks[1], tracks[2], tracks[3], tracks[4]);
    float left[kBlockFrames], right[kBlockFrames];
    for (auto _ : state) {
        for (std::int64_t from = 0; from < mix.frames; from += kBlockFrames) {
            mix.read_block(from, kBlockFrames, left, right);
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        }
    }
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(mix.frames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_mix_blocks(benchmark::State& state) { mix_blocks(state, false); }
BENCHMARK(BM_mix_blocks)->Unit(benchmark::kMillisecond);

void BM_mix_blocks_looped(benchmark::State& state) { mix_blocks(state, true); }
BENCHMARK(BM_mix_blocks_looped)->Unit(benchmark::kMillisecond);

}  // namespace
