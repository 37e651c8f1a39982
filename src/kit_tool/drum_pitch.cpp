// The drum pitch, from an FFTW spectrum of the body of the hit: Hann-windowed and padded with
// zeros to 2^16 points, a bin of 0.67 Hz at 44100 Hz, finer than a quarter tone at 30 Hz.
#include "kit_tool/drum_pitch.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "score/drum_kit.h"
#include "score/track_timing.h"

namespace {

constexpr double kStrikeShare = 0.1;  // the strike: the first frame within 20 dB of the peak
constexpr double kBodyFromSeconds = 0.05;
constexpr double kBodyToSeconds = 0.5;
constexpr double kShortestBodySeconds = 0.1;
constexpr double kLowestHz = 40.0;
constexpr double kHighestHz = 1000.0;
constexpr std::size_t kSpectrumPoints = std::size_t{1} << 16;
constexpr double kPeakDb = 6.0;
// Two semitones, 2^(2/12): drums closer than that count as one pitch. A recorded drum's
// lowest mode moves by a semitone from stroke to stroke, and its measure with it.
constexpr double kSamePitchRatio = 1.122462048309373;
// A mode's peak stands this far over the spectrum within two semitones on either side. Of
// Debian's hydrogen-drumkits, the toms of rumpf_kit_z01_h2 stand 15 to 26 dB out and the bumps
// of the rumble under them 6 at most; the floor tom of ColomboAcousticDrumkit, whose pitch
// falls as it rings, 9.
constexpr double kProminenceDb = 8.0;

std::string hz(const pitch_range& range)
{
    char text[48];
    if (std::lround(range.low_hz) == std::lround(range.high_hz))
        std::snprintf(text, sizeof text, "%.0f Hz", range.low_hz);
    else
        std::snprintf(text, sizeof text, "%.0f to %.0f Hz", range.low_hz, range.high_hz);
    return text;
}

}  // namespace

double drum_pitch_hz(const sample& hit, drum which)
{
    const std::size_t frames = std::min(hit.left.size(), hit.right.size());
    std::vector<double> mid(frames);
    double peak = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        mid[n] = 0.5 * (static_cast<double>(hit.left[n]) + static_cast<double>(hit.right[n]));
        peak = std::max(peak, std::fabs(mid[n]));
    }
    if (peak == 0.0) return 0.0;
    std::size_t strike = 0;
    while (std::fabs(mid[strike]) < kStrikeShare * peak) ++strike;
    // A hit cut short after its attack (some libraries' kicks end within 0.15 s) tells no pitch.
    const std::size_t begin = strike + static_cast<std::size_t>(kBodyFromSeconds * kFramesPerSecond);
    const std::size_t end = std::min(frames, strike + static_cast<std::size_t>(kBodyToSeconds * kFramesPerSecond));
    if (end < begin + static_cast<std::size_t>(kShortestBodySeconds * kFramesPerSecond)) return 0.0;
    const std::size_t n = std::min(end - begin, kSpectrumPoints);

    std::vector<double> windowed(kSpectrumPoints, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        windowed[i] = (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1))) *
                      mid[begin + i];
    const std::size_t bins = kSpectrumPoints / 2 + 1;
    const std::unique_ptr<fftw_complex[], decltype(&fftw_free)> spectrum(
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins)), &fftw_free);
    if (!spectrum) throw std::bad_alloc();
    const fftw_plan plan =
        fftw_plan_dft_r2c_1d(static_cast<int>(kSpectrumPoints), windowed.data(), spectrum.get(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);

    const double bin_hz = static_cast<double>(kFramesPerSecond) / static_cast<double>(kSpectrumPoints);
    const auto first = static_cast<std::size_t>(std::ceil(kLowestHz / bin_hz));
    const auto last = static_cast<std::size_t>(kHighestHz / bin_hz);
    // The spectrum reaches two semitones past both ends, for the prominence of the peaks there.
    const auto below = static_cast<std::size_t>(static_cast<double>(first) / kSamePitchRatio);
    const auto above = static_cast<std::size_t>(std::ceil(static_cast<double>(last) * kSamePitchRatio));
    std::vector<double> power(above + 1);
    for (std::size_t k = below; k <= above; ++k)
        power[k] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
    const auto is_peak = [&](std::size_t k) { return power[k] >= power[k - 1] && power[k] >= power[k + 1]; };
    // A tom's mode rings at one frequency: the spectrum falls kProminenceDb under its peak
    // within two semitones on both sides. A room's rumble under 50 Hz, which some recorded
    // toms hold within a few dB of their mode, is a cluster of bumps that stand out from nothing.
    const double dip = std::pow(10.0, -kProminenceDb / 10.0);
    const auto stands_out = [&](std::size_t k) {
        const auto from = static_cast<std::size_t>(static_cast<double>(k) / kSamePitchRatio);
        const auto to = static_cast<std::size_t>(static_cast<double>(k) * kSamePitchRatio);
        return *std::min_element(power.begin() + static_cast<std::ptrdiff_t>(from), power.begin() + static_cast<std::ptrdiff_t>(k)) <=
                   power[k] * dip &&
               *std::min_element(power.begin() + static_cast<std::ptrdiff_t>(k + 1), power.begin() + static_cast<std::ptrdiff_t>(to + 1)) <=
                   power[k] * dip;
    };
    // A tom's modes; where no peak stands out so (a hit of noise), and for the other drums,
    // every peak. A kick's heads and beater damp its lowest mode into a broad hump.
    const bool rings = which == drum::tom1 || which == drum::tom2 || which == drum::floor_tom;
    std::vector<std::size_t> modes;
    for (std::size_t k = first; k <= last; ++k)
        if (rings && is_peak(k) && power[k] > 0.0 && stands_out(k)) modes.push_back(k);
    if (modes.empty())
        for (std::size_t k = first; k <= last; ++k)
            if (is_peak(k) && power[k] > 0.0) modes.push_back(k);
    if (modes.empty()) return 0.0;
    double strongest = 0.0;
    for (const std::size_t k : modes) strongest = std::max(strongest, power[k]);
    // A drum's lowest mode is its pitch, though a higher one may ring louder (a kick's batter
    // head against its resonant head): the lowest mode within kPeakDb of the strongest.
    const double floor = strongest * std::pow(10.0, -kPeakDb / 10.0);
    for (const std::size_t k : modes)
        if (power[k] >= floor) return static_cast<double>(k) * bin_hz;
    return 0.0;
}

pitch_range range_of(const std::vector<double>& pitches)
{
    pitch_range range;
    for (const double p : pitches) {
        if (p <= 0.0) continue;
        range.low_hz = range.low_hz == 0.0 ? p : std::min(range.low_hz, p);
        range.high_hz = std::max(range.high_hz, p);
    }
    return range;
}

std::vector<std::string> pitch_order_problems(const std::array<pitch_range, kDrums>& pitch)
{
    const auto of = [&](drum which) { return pitch[static_cast<std::size_t>(which)]; };
    const auto above = [](const pitch_range& a, const pitch_range& b) {
        return a.low_hz > 0.0 && b.high_hz > 0.0 && a.low_hz > b.high_hz * kSamePitchRatio;
    };
    const auto named = [&](drum which) { return std::string(drum_name(which)) + " " + hz(of(which)); };
    std::vector<std::string> problems;
    if (above(of(drum::tom2), of(drum::tom1)) || above(of(drum::floor_tom), of(drum::tom2)) ||
        above(of(drum::floor_tom), of(drum::tom1)))
        problems.push_back("the toms do not fall in pitch from tom 1 to the floor tom (" + named(drum::tom1) + ", " +
                           named(drum::tom2) + ", " + named(drum::floor_tom) +
                           "): drumdice plays tom 1 as the high tom; check that the toms are not swapped");
    std::string below;
    for (const drum other : {drum::tom1, drum::tom2, drum::floor_tom, drum::snare})
        if (above(of(drum::bass), of(other))) below += (below.empty() ? "" : ", ") + named(other);
    if (!below.empty())
        problems.push_back("the bass drum (" + hz(of(drum::bass)) + ") is not the lowest drum (" + below +
                           "): check that the bass drum is not swapped with another drum");
    return problems;
}
