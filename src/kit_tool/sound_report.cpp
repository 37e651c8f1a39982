// The sound report. An octave band is a sixth-order Butterworth highpass at its lower edge
// (centre / sqrt 2) and one lowpass at its upper edge (centre * sqrt 2): 36 dB an octave
// outside, so that a tom's strong lowest mode, three octaves down, stays 100 dB under what
// the 2 kHz band measures. "Above 2 kHz" and the centroid come from a spectrum (FFTW, Hann
// window), whose side lobes fall faster still: the late highs of a tom sit 50 to 80 dB under
// its attack, where even a steep filter would let its lowest mode through.
#include "kit_tool/sound_report.h"

#include <fftw3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "score/drum_kit.h"
#include "audio/kit_problems.h"
#include "audio/sample.h"
#include "audio/sample_file.h"
#include "score/track_timing.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/synth/filters.h"

namespace {

constexpr double kStrikeShare = 0.1;          // the strike: the first frame within 20 dB of the peak
constexpr double kLevelWindowSeconds = 0.02;  // one cycle of a 50 Hz kick
constexpr double kEnvelopeBlockSeconds = 0.01;
constexpr double kFallDb = 40.0;
// The three sections of a sixth-order Butterworth: Q = 1 / (2 cos(k pi / 12)), k = 1, 3, 5.
constexpr std::array<double, 3> kButterworth6Q = {0.5176380902050415, 0.7071067811865476, 1.9318516525781366};
constexpr double kHighsHz = 2000.0;
constexpr double kAttackSeconds = 0.05;
constexpr double kLateFromSeconds = 0.2;
constexpr double kLateToSeconds = 0.4;
constexpr double kCentroidFromSeconds = 0.05;
constexpr double kCentroidToSeconds = 0.5;

double to_db(double ratio) { return ratio > 0.0 ? std::max(kReportFloorDb, 10.0 * std::log10(ratio)) : kReportFloorDb; }

std::size_t frames_at(double seconds, int sample_rate) { return static_cast<std::size_t>(seconds * sample_rate); }

double energy(const std::vector<double>& x, std::size_t begin, std::size_t end)
{
    end = std::min(end, x.size());
    double sum = 0.0;
    for (std::size_t n = begin; n < end; ++n) sum += x[n] * x[n];
    return sum;
}

// The level at each report time: mean square over the window, against the peak squared.
void take_levels(const std::vector<double>& x, double peak, int sample_rate, sound_descriptors& d)
{
    const std::size_t half = frames_at(kLevelWindowSeconds / 2.0, sample_rate);
    for (std::size_t i = 0; i < kReportLevelSeconds.size(); ++i) {
        const std::size_t centre = frames_at(kReportLevelSeconds[i], sample_rate);
        if (centre + half > x.size()) {
            d.level_db[i] = kReportEndedDb;
            continue;
        }
        const double mean_square = energy(x, centre - half, centre + half) / static_cast<double>(2 * half);
        d.level_db[i] = to_db(mean_square / (peak * peak));
    }
}

// From the band's loudest block to the end of the last block within 40 dB of it.
double fall_time(const std::vector<double>& band, int sample_rate)
{
    const std::size_t block = frames_at(kEnvelopeBlockSeconds, sample_rate);
    std::vector<double> blocks;
    for (std::size_t start = 0; start + block <= band.size(); start += block)
        blocks.push_back(energy(band, start, start + block));
    if (blocks.empty()) return -1.0;
    const std::size_t loudest =
        static_cast<std::size_t>(std::max_element(blocks.begin(), blocks.end()) - blocks.begin());
    const double threshold = blocks[loudest] * std::pow(10.0, -kFallDb / 10.0);
    std::size_t last = loudest;
    for (std::size_t b = loudest; b < blocks.size(); ++b)
        if (blocks[b] >= threshold) last = b;
    if (last + 1 == blocks.size() || blocks[loudest] == 0.0) return -1.0;
    return static_cast<double>(last + 1 - loudest) * kEnvelopeBlockSeconds;
}

std::vector<double> octave_band(const std::vector<double>& x, double centre_hz, int sample_rate)
{
    std::vector<double> y(x);
    for (const double q : kButterworth6Q) {
        biquad::highpass(centre_hz / std::numbers::sqrt2, q, sample_rate).process(y);
        biquad::lowpass(centre_hz * std::numbers::sqrt2, q, sample_rate).process(y);
    }
    return y;
}

struct spectrum_summary {
    double centroid_hz = 0.0;
    double energy_above = 0.0;  // the span's energy above the given frequency, window undone
};

spectrum_summary summarise_spectrum(const std::vector<double>& x, std::size_t begin, std::size_t end,
                                    double above_hz, int sample_rate)
{
    end = std::min(end, x.size());
    if (end <= begin + 1) return {};
    const std::size_t n = end - begin;
    std::vector<double> windowed(n);
    double window_power = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowed[i] = hann * x[begin + i];
        window_power += hann * hann;
    }
    const std::size_t bins = n / 2 + 1;
    const std::unique_ptr<fftw_complex[], decltype(&fftw_free)> spectrum(
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins)), &fftw_free);
    if (!spectrum) throw std::bad_alloc();
    const fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), windowed.data(), spectrum.get(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    double weighted = 0.0, total = 0.0, above = 0.0;
    for (std::size_t k = 0; k < bins; ++k) {
        const double hz = static_cast<double>(k) * sample_rate / static_cast<double>(n);
        const double power = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
        weighted += power * hz;
        total += power;
        if (hz >= above_hz) above += power;
    }
    spectrum_summary s;
    s.centroid_hz = total > 0.0 ? weighted / total : 0.0;
    // Parseval over the one-sided spectrum: the windowed energy is 2 / n times the power of
    // the bins (DC aside); the window's mean square takes the rest of the level off.
    s.energy_above = 2.0 * above / static_cast<double>(n) / (window_power / static_cast<double>(n));
    return s;
}

bool has_any_file(const std::filesystem::path& folder, drum which)
{
    std::error_code error;
    for (int variant = 1; variant <= kVariantsPerDrum; ++variant)
        if (std::filesystem::exists(folder / kit_file_entry(kit_file_index(which, variant)).file_name, error))
            return true;
    return false;
}

}  // namespace

sound_descriptors describe_sound(std::span<const float> left, std::span<const float> right, int sample_rate)
{
    sound_descriptors d;
    d.level_db.fill(kReportEndedDb);
    d.fall_40db_seconds.fill(-1.0);
    const std::size_t frames = std::min(left.size(), right.size());
    std::vector<double> mid(frames);
    double peak = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        mid[n] = 0.5 * (static_cast<double>(left[n]) + static_cast<double>(right[n]));
        peak = std::max(peak, std::fabs(mid[n]));
    }
    if (peak == 0.0) return d;
    std::size_t strike = 0;
    while (std::fabs(mid[strike]) < kStrikeShare * peak) ++strike;
    const std::vector<double> hit(mid.begin() + static_cast<std::ptrdiff_t>(strike), mid.end());

    take_levels(hit, peak, sample_rate, d);
    for (std::size_t b = 0; b < kReportBandHz.size(); ++b) {
        const std::vector<double> band = octave_band(hit, kReportBandHz[b], sample_rate);
        d.fall_40db_seconds[b] = fall_time(band, sample_rate);
    }
    const double attack = energy(hit, 0, frames_at(kAttackSeconds, sample_rate));
    const double late = summarise_spectrum(hit, frames_at(kLateFromSeconds, sample_rate),
                                           frames_at(kLateToSeconds, sample_rate), kHighsHz, sample_rate)
                            .energy_above;
    d.late_highs_db = to_db(late / attack);
    d.centroid_hz = summarise_spectrum(hit, frames_at(kCentroidFromSeconds, sample_rate),
                                       frames_at(kCentroidToSeconds, sample_rate), kHighsHz, sample_rate)
                        .centroid_hz;
    return d;
}

void print_sound_report(const std::filesystem::path& folder, std::ostream& out)
{
    char cell[64];
    out << "                          level against the peak (dB)         40 dB fall by octave (s)"
           "                   highs  centroid\n"
           "file                      0.1 s  0.2 s  0.3 s  0.5 s  0.8 s    125   250   500    1k    2k    4k    8k"
           "     dB       Hz\n";
    sample_file_buffer buffer;
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        const kit_entry& entry = kit_file_entry(k);
        // A cymbal gets rows where the kit has any of its files: a kit of the five drums alone
        // reports as it always has.
        if (is_cymbal(entry.which) && !has_any_file(folder, entry.which)) continue;
        sample record;
        const std::filesystem::path path = folder / entry.file_name;
        const sample_file_report report = load_sample(record, path.c_str(), buffer);
        std::snprintf(cell, sizeof cell, "%-24s", entry.file_name);
        out << cell;
        // Only what drumdice itself calls clean is described: its own problem list judges.
        if (!report.opened && report.open_error == ENOENT) {
            out << " missing\n";
            continue;
        }
        if (const std::vector<std::string> problems = sample_file_problems(report, record); !problems.empty()) {
            out << " damaged: " << problems[0];
            for (std::size_t k = 1; k < problems.size(); ++k) out << "; " << problems[k];
            out << '\n';
            continue;
        }
        const sound_descriptors d = describe_sound(record.left, record.right, kFramesPerSecond);
        for (const double db : d.level_db) {
            if (db == kReportEndedDb)
                std::snprintf(cell, sizeof cell, " %6s", "ended");
            else
                std::snprintf(cell, sizeof cell, " %6.1f", db);
            out << cell;
        }
        out << " ";
        for (const double seconds : d.fall_40db_seconds) {
            if (seconds < 0.0)
                std::snprintf(cell, sizeof cell, " %5s", "-");
            else
                std::snprintf(cell, sizeof cell, " %5.2f", seconds);
            out << cell;
        }
        std::snprintf(cell, sizeof cell, "  %6.1f  %7.0f\n", d.late_highs_db, d.centroid_hz);
        out << cell;
    }
    out << "Levels are RMS over 20 ms, times from the strike (the first value within 20 dB of the peak);\n"
           "a fall shown as - did not reach 40 dB before the file ends. Highs: the energy above 2 kHz\n"
           "from 0.2 to 0.4 s against the first 50 ms. Centroid: from 50 to 500 ms.\n"
        << std::flush;
}
