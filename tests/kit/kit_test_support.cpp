// The kit test helpers.
#include "kit_test_support.h"

#include "audio/sample_file.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/synth/kit_synth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sndfile.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace kit_test {

const std::array<sample, kAllKitFiles>& synthesised_kit()
{
    static const std::array<sample, kAllKitFiles> kit = synthesise_kit();
    return kit;
}

namespace {

// One bin of a Hann-windowed discrete-time Fourier transform at hz.
double windowed_power(std::span<const float> values, std::size_t begin, std::size_t end, double hz, int sample_rate)
{
    const std::size_t n = end - begin;
    const double w = 2.0 * std::numbers::pi * hz / sample_rate;
    const double window_w = 2.0 * std::numbers::pi / static_cast<double>(n - 1);
    // e^{-i w k} and the window's cosine by rotation rather than by a sin and cos per value.
    const double step_re = std::cos(w), step_im = -std::sin(w);
    const double window_re = std::cos(window_w), window_im = std::sin(window_w);
    double rot_re = 1.0, rot_im = 0.0, win_re = 1.0, win_im = 0.0;
    double re = 0.0, im = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = (0.5 - 0.5 * win_re) * values[begin + k];
        re += x * rot_re;
        im += x * rot_im;
        const double next_re = rot_re * step_re - rot_im * step_im;
        rot_im = rot_re * step_im + rot_im * step_re;
        rot_re = next_re;
        const double next_win = win_re * window_re - win_im * window_im;
        win_im = win_re * window_im + win_im * window_re;
        win_re = next_win;
    }
    return re * re + im * im;
}

}  // namespace

double strongest_frequency(std::span<const float> values, std::size_t begin, std::size_t end, double low_hz,
                           double high_hz, int sample_rate)
{
    constexpr double kStepHz = 1.0;
    double best_hz = low_hz;
    double best = -1.0;
    for (double hz = low_hz; hz <= high_hz; hz += kStepHz) {
        const double p = windowed_power(values, begin, end, hz, sample_rate);
        if (p > best) {
            best = p;
            best_hz = hz;
        }
    }
    const double below = windowed_power(values, begin, end, best_hz - kStepHz, sample_rate);
    const double above = windowed_power(values, begin, end, best_hz + kStepHz, sample_rate);
    const double curve = below - 2.0 * best + above;
    return curve < 0.0 ? best_hz + kStepHz * 0.5 * (below - above) / curve : best_hz;
}

double brightness(std::span<const float> values, std::size_t begin, std::size_t end)
{
    double signal = 0.0, difference = 0.0;
    for (std::size_t i = begin + 1; i < end; ++i) {
        signal += static_cast<double>(values[i]) * values[i];
        const double d = static_cast<double>(values[i]) - values[i - 1];
        difference += d * d;
    }
    return std::sqrt(difference / signal);
}

double peak(const sample& record) { return std::max(channel_peak(record.left), channel_peak(record.right)); }

double channel_peak(const channel& values)
{
    double p = 0.0;
    for (const float v : values) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

sample load(const std::filesystem::path& folder, drum which, int variant)
{
    sample record;
    load_sample(record, (folder / kit_file_entry(kit_file_index(which, variant)).file_name)
                            .c_str());
    return record;
}

double spectral_centroid(std::span<const float> values, std::size_t begin, std::size_t end, int sample_rate)
{
    std::size_t n = 1;
    while (n < end - begin) n *= 2;
    std::vector<std::complex<double>> x(n);
    for (std::size_t i = begin; i < end; ++i) x[i - begin] = values[i];
    // Iterative radix-2 FFT: the bit-reversed order, then butterflies of doubling width.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t width = 2; width <= n; width *= 2) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(width));
        for (std::size_t start = 0; start < n; start += width) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < width / 2; ++k) {
                const std::complex<double> a = x[start + k], b = w * x[start + k + width / 2];
                x[start + k] = a + b;
                x[start + k + width / 2] = a - b;
                w *= turn;
            }
        }
    }
    double weighted = 0.0, total = 0.0;
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const double power = std::norm(x[k]);
        weighted += power * static_cast<double>(k) * sample_rate / static_cast<double>(n);
        total += power;
    }
    return weighted / total;
}

double energy_time(std::span<const float> values, double share, int sample_rate)
{
    double total = 0.0;
    for (const float v : values) total += static_cast<double>(v) * v;
    double so_far = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        so_far += static_cast<double>(values[i]) * values[i];
        if (so_far >= share * total) return static_cast<double>(i + 1) / sample_rate;
    }
    return static_cast<double>(values.size()) / sample_rate;
}

double dc_share(std::span<const float> values)
{
    double sum = 0.0, largest = 0.0;
    for (const float v : values) {
        sum += v;
        largest = std::max(largest, static_cast<double>(std::fabs(v)));
    }
    return std::fabs(sum / static_cast<double>(values.size())) / largest;
}

namespace {

run_result run_kit_command(const std::string& limits, const std::vector<std::string>& args)
{
    temp_folder outputs;
    std::string command = limits + "'" DRUMDICE_KIT_BINARY "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + (outputs / "out").string() + "' 2>'" + (outputs / "err").string() + "' </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(outputs / "out"), read_file(outputs / "err")};
}

}  // namespace

run_result run_kit_program(const std::vector<std::string>& args) { return run_kit_command("", args); }

run_result run_kit_program_within(const std::vector<std::string>& args, std::size_t max_megabytes,
                                  int max_cpu_seconds)
{
    // The shell's ulimit sets the limits of the program it then becomes. AddressSanitizer
    // reserves terabytes of address space for its shadow, so a sanitized build keeps only the
    // processor-time limit.
#if defined(__SANITIZE_ADDRESS__)
    (void)max_megabytes;
    return run_kit_command("ulimit -t " + std::to_string(max_cpu_seconds) + " && exec ", args);
#else
    return run_kit_command("ulimit -v " + std::to_string(max_megabytes * 1024) + " && ulimit -t " +
                               std::to_string(max_cpu_seconds) + " && exec ",
                           args);
#endif
}

void write_audio_file(const std::filesystem::path& path, int format, int sample_rate, int channels,
                      const std::vector<float>& interleaved)
{
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error(std::string("cannot write test audio: ") + sf_strerror(nullptr));
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error("short write of test audio");
}

std::vector<float> sine(double hz, int sample_rate, std::size_t frames)
{
    std::vector<float> values(frames);
    for (std::size_t i = 0; i < frames; ++i)
        values[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / sample_rate));
    return values;
}

}  // namespace kit_test
