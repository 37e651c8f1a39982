// The 16-bit conversion in WavFileForIO::importSample: frames converted per second, a noise
// mix of 2 min 13 s.
#include <benchmark/benchmark.h>

#include "audio/track_timing.h"
#include "decaying_noise.h"
#include "settings/track_settings.h"
#include "wav/wav_file.h"

namespace {

void BM_pcm16_conversion(benchmark::State& state)
{
    const int frames = 133 * kFramesPerSecond;
    const sample mix = decaying_noise(frames, 9);
    filename2 = "unused.wav";  // importSample takes the path; nothing is written
    for (auto _ : state) {
        WavFileForIO wav;
        benchmark::DoNotOptimize(wav.importSample(mix));
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_pcm16_conversion)->Unit(benchmark::kMillisecond);

}  // namespace
