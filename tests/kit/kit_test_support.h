// Shared helpers for the drumdice-kit tests: temporary folders, files, and measurements
// taken from the audio itself.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <span>
#include <vector>

#include "score/drum_kit.h"
#include "audio/sample.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/kit_files.h"
#include "test_support.h"

namespace kit_test {

// The default kit as drumdice-kit synth makes it, synthesised once for the whole test
// process: the suites that measure it share one copy.
const std::array<sample, kAllKitFiles>& synthesised_kit();

// Folders and files as the other tests make them.
using temp_folder = test_support::temp_dir;
using test_support::read_file;
using test_support::write_file;

// The frequency in [low_hz, high_hz] with the most energy in values[begin, end), from a
// Hann-windowed scan refined by a parabola through the three best bins.
double strongest_frequency(std::span<const float> values, std::size_t begin, std::size_t end, double low_hz,
                           double high_hz, int sample_rate = 44100);

// RMS of the first difference over RMS of the signal, over values[begin, end): grows with
// the share of high frequencies.
double brightness(std::span<const float> values, std::size_t begin, std::size_t end);

double peak(const sample& record);
double channel_peak(const channel& values);

// The kit file of a drum's or cymbal's variant (1 to 5) in folder, read as drumdice reads it.
sample load(const std::filesystem::path& folder, drum which, int variant);

// The message of the kit_error that work throws, or "(accepted)" when it throws none.
template <class Work>
std::string kit_error_message(Work&& work)
{
    try {
        work();
    } catch (const kit_error& e) {
        return e.what();
    }
    return "(accepted)";
}

// The power-weighted mean frequency of values[begin, end), from its spectrum (the span
// zero-padded to a power of two, no window).
double spectral_centroid(std::span<const float> values, std::size_t begin, std::size_t end, int sample_rate = 44100);

// The time in seconds by which share (0 to 1) of the values' energy has arrived.
double energy_time(std::span<const float> values, double share, int sample_rate = 44100);

// The mean over the largest magnitude: how far a channel is shifted off zero, as a share of
// its peak.
double dc_share(std::span<const float> values);

// Runs drumdice-kit with the arguments; stdout and stderr are kept.
struct run_result {
    int exit_status;
    std::string out;
    std::string err;
};
run_result run_kit_program(const std::vector<std::string>& args);
// The same within max_megabytes of address space and max_cpu_seconds of processor time: a run
// that needs more fails to allocate or is killed (exit status -1), and gives no result. Built
// with AddressSanitizer, only the processor time is limited.
run_result run_kit_program_within(const std::vector<std::string>& args, std::size_t max_megabytes,
                                  int max_cpu_seconds);

// Writes an audio file in the given format with the library the importer reads with;
// interleaved holds channels values per frame.
void write_audio_file(const std::filesystem::path& path, int format, int sample_rate, int channels,
                      const std::vector<float>& interleaved);

// frames of a sine at hz, amplitude 0.5.
std::vector<float> sine(double hz, int sample_rate, std::size_t frames);

}  // namespace kit_test
