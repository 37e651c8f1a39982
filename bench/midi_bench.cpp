// write_drum_midi: the time per note as the notes a track grow. A run of 500 BPM and 4000
// repetitions at density 100 gives each drum some 20 000 notes; the events stream to the file
// as they are made, so the time per note should stay the same however long the track.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "audio/render.h"
#include "output/drum_midi.h"
#include "files/file_replace.h"

namespace {

void BM_write_drum_midi(benchmark::State& state)
{
    strike_line track;
    const auto notes = static_cast<std::int32_t>(state.range(0));
    // Eighths at 500 BPM.
    for (std::int32_t k = 0; k < notes; ++k) track.push_back({k * 2646, static_cast<std::int16_t>(k % 5)});
    const std::vector<midi_part> parts = {{"Bass drum", 36, &track},
                                          {"Tom 1", 48, &track},
                                          {"Tom 2", 45, &track},
                                          {"Floor tom", 41, &track},
                                          {"Snare", 38, &track}};
    const std::string folder = std::filesystem::temp_directory_path() / ("drumdice-midi-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        replacement_file file(folder + "/bench.mid");
        if (!file.create().empty() || !write_drum_midi(file, "bench", 500, parts).empty() || !file.commit().empty())
            state.SkipWithError("the MIDI file could not be written");
    }
    std::filesystem::remove_all(folder);
    state.counters["notes/s"] =
        benchmark::Counter(5.0 * notes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_write_drum_midi)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
