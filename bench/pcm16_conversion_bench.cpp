// The 16-bit conversion the WAV writer does a block at a time: frames converted per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/block_source.h"
#include "score/track_timing.h"
#include "decaying_noise.h"
#include "wav/wav_file.h"

namespace {

void BM_pcm16_conversion(benchmark::State& state)
{
    const sample noise = decaying_noise(static_cast<int>(kBlockFrames), 9);
    const std::unique_ptr<unsigned char[]> pcm(new unsigned char[4 * kBlockFrames]);
    for (auto _ : state) {
        pcm16_frames(noise.left.data(), noise.right.data(), kBlockFrames, pcm.get());
        benchmark::DoNotOptimize(pcm.get());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(kBlockFrames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_pcm16_conversion);

}  // namespace
