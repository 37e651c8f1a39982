// The metal. Each partial is a complex phasor turned and shrunk by a constant factor per
// frame, so a partial costs a complex multiply a frame; partials and bands stop where they
// have fallen 100 dB, far under the -60 dB of full scale where the kit trims its hits.
#include "kit_tool/synth/metal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/pitch.h"

namespace {

// Where a partial or band is no longer worth computing: 100 dB under its start.
constexpr double kSilentShare = 1e-5;
// A rise this close to its end has ended.
constexpr double kRisen = 1e-12;

std::size_t frames_until_silent(double decay_seconds, int sample_rate, std::size_t limit)
{
    const double seconds = -std::log(kSilentShare) * decay_seconds;
    return std::min(limit, static_cast<std::size_t>(seconds * sample_rate) + 1);
}

}  // namespace

void add_partials(const partial_spread& spread, const hit& stroke, int sample_rate, std::vector<double>& out)
{
    // A partial as a phasor: re + i im, turned and shrunk by step each frame; its rise as a
    // term of its own (the envelope is exp(-t/decay) (1 - exp(-t/rise))).
    struct phasor {
        double re = 0.0, im = 0.0, step_re = 0.0, step_im = 0.0, unrisen = 0.0, rise_step = 0.0;
    };
    std::vector<phasor> partials;
    std::size_t frames = 0;
    noise_source layout(spread.layout_seed);
    noise_source phases(stroke.noise_seed ^ 0x7061727469616C73ull);
    const double octaves = std::log2(spread.highest_hz / spread.lowest_hz);
    const double tilt = spread.tilt_db_per_octave - (1.0 - stroke.brightness) * spread.soft_tilt_db_per_octave;
    const double tuning = cents_to_ratio(stroke.pitch_cents);
    for (int p = 0; p < spread.count; ++p) {
        // Two draws per partial whether it sounds or not, so that the layout never depends
        // on the stroke or the rate.
        const double place = 0.5 * (layout.next() + 1.0);     // 0 to 1 along the octaves
        const double strength = 0.65 + 0.35 * layout.next();  // 0.3 to 1
        const double phase = std::numbers::pi * phases.next();
        const double hz = spread.lowest_hz * std::exp2(place * octaves) * tuning;
        // Keeps clear of the top, where the kit's rate could no longer hold the partial.
        if (hz >= 0.45 * sample_rate) continue;

        const double amplitude = spread.level * strength * std::pow(10.0, tilt * place * octaves / 20.0);
        const double decay_seconds = spread.low_decay_seconds *
                                     std::pow(spread.high_decay_seconds / spread.low_decay_seconds, place) *
                                     stroke.decay_scale;
        const double rise_seconds = spread.high_rise_seconds * place;
        frames = std::max(frames, frames_until_silent(decay_seconds, sample_rate, out.size()));

        const double turn = 2.0 * std::numbers::pi * hz / sample_rate;
        const double shrink = std::exp(-1.0 / (decay_seconds * sample_rate));
        phasor& f = partials.emplace_back();
        f.re = amplitude * std::cos(phase);
        f.im = amplitude * std::sin(phase);
        f.step_re = shrink * std::cos(turn);
        f.step_im = shrink * std::sin(turn);
        f.unrisen = rise_seconds > 0.0 ? 1.0 : 0.0;
        f.rise_step = rise_seconds > 0.0 ? std::exp(-1.0 / (rise_seconds * sample_rate)) : 0.0;
    }

    // Eight partials at a time, each a chain of multiplies of its own, in arrays the compiler
    // can run side by side; the complex multiply is written out, as std::complex's checks for
    // infinities would cost more than the partial itself. An unused lane stays at zero.
    constexpr std::size_t kLanes = 8;
    for (std::size_t first = 0; first < partials.size(); first += kLanes) {
        std::array<double, kLanes> re{}, im{}, step_re{}, step_im{}, unrisen{}, rise_step{};
        for (std::size_t l = 0; l < kLanes && first + l < partials.size(); ++l) {
            const phasor& f = partials[first + l];
            re[l] = f.re;
            im[l] = f.im;
            step_re[l] = f.step_re;
            step_im[l] = f.step_im;
            unrisen[l] = f.unrisen;
            rise_step[l] = f.rise_step;
        }
        for (std::size_t n = 0; n < frames; ++n) {
            std::array<double, kLanes> heard;
            for (std::size_t l = 0; l < kLanes; ++l) {
                heard[l] = im[l] * (1.0 - unrisen[l]);
                const double next_re = re[l] * step_re[l] - im[l] * step_im[l];
                im[l] = re[l] * step_im[l] + im[l] * step_re[l];
                re[l] = next_re;
                // Ends at zero rather than sinking into subnormal numbers, which are slow.
                unrisen[l] = unrisen[l] < kRisen ? 0.0 : unrisen[l] * rise_step[l];
            }
            double sum = 0.0;
            for (const double x : heard) sum += x;
            out[n] += sum;
        }
    }
}

void add_noise_band(const noise_band& band, const hit& stroke, noise_source& noise, int sample_rate,
                    std::vector<double>& out)
{
    biquad low_cut = biquad::highpass(band.low_hz, kFlatQ, sample_rate);
    biquad top = biquad::lowpass(std::min(band.high_hz, 0.45 * sample_rate), kFlatQ, sample_rate);
    const double decay_seconds = band.decay_seconds * stroke.decay_scale;
    const std::size_t frames = frames_until_silent(decay_seconds, sample_rate, out.size());
    const double decay_step = std::exp(-1.0 / (decay_seconds * sample_rate));
    const double rise_step = band.rise_seconds > 0.0 ? std::exp(-1.0 / (band.rise_seconds * sample_rate)) : 0.0;
    double level = band.level * (band.soft_level + (1.0 - band.soft_level) * stroke.brightness);
    double unrisen = band.rise_seconds > 0.0 ? 1.0 : 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        out[n] += level * (1.0 - unrisen) * top.process(low_cut.process(noise.next()));
        level *= decay_step;
        unrisen = unrisen < kRisen ? 0.0 : unrisen * rise_step;
    }
}
