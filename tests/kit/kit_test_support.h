// Shared helpers for the drumdice-kit tests: temporary folders, files, and measurements
// taken from the audio itself.
#pragma once

#include <filesystem>
#include <string>
#include <span>
#include <vector>

#include "audio/sample.h"

namespace kit_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// The frequency in [low_hz, high_hz] with the most energy in values[begin, end), from a
// Hann-windowed scan refined by a parabola through the three best bins.
double strongest_frequency(std::span<const float> values, std::size_t begin, std::size_t end, double low_hz,
                           double high_hz, int sample_rate = 44100);

// RMS of the first difference over RMS of the signal, over values[begin, end): grows with
// the share of high frequencies.
double brightness(std::span<const float> values, std::size_t begin, std::size_t end);

double peak(const sample& record);

// Runs drumdice-kit with the arguments; stdout and stderr are kept.
struct run_result {
    int exit_status;
    std::string out;
    std::string err;
};
run_result run_kit_program(const std::vector<std::string>& args);

// Writes an audio file in the given format with the library the importer reads with;
// interleaved holds channels values per frame.
void write_audio_file(const std::filesystem::path& path, int format, int sample_rate, int channels,
                      const std::vector<float>& interleaved);

// frames of a sine at hz, amplitude 0.5.
std::vector<float> sine(double hz, int sample_rate, std::size_t frames);

}  // namespace kit_test
