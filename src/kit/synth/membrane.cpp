// The membrane. Mode ratios 1, 1.59, 2.14, 2.30, 2.65 are those of an ideal circular
// membrane (zeros of the Bessel functions: 2.405, 3.832, 5.136, 5.520, 6.380, over 2.405).
// Higher modes lose energy faster to the air, so each decays as the lowest does over its
// ratio to the power 0.8: our choice between equal decay (power 0) and losses in proportion
// to frequency (power 1).
#include "kit/synth/membrane.h"

#include <array>
#include <cmath>
#include <numbers>

#include "kit/synth/filters.h"
#include "kit/synth/noise_source.h"
#include "kit/synth/pitch.h"

namespace {

constexpr std::array<double, 5> kModeRatios = {1.0, 1.59, 2.14, 2.30, 2.65};
constexpr std::array<double, 5> kModeLevels = {1.0, 0.45, 0.3, 0.22, 0.15};
constexpr double kModeDecayExponent = 0.8;
constexpr double kNoiseDecaySeconds = 0.015;
constexpr double kSoftNoiseShare = 0.4;  // the softest stroke's share of the noise top end

}  // namespace

void render_membrane(const membrane_tuning& tuning, const hit& stroke, int sample_rate, std::vector<double>& out)
{
    const std::size_t frames = static_cast<std::size_t>(tuning.length_seconds * sample_rate);
    out.assign(frames, 0.0);

    const double body_hz = tuning.body_hz * cents_to_ratio(stroke.pitch_cents);
    const double step = 2.0 * std::numbers::pi / sample_rate;
    for (std::size_t m = 0; m < kModeRatios.size(); ++m) {
        // A harder stroke puts relatively more into the upper modes.
        const double level = m == 0 ? kModeLevels[m] : kModeLevels[m] * (0.55 + 0.45 * stroke.brightness);
        const double decay = tuning.decay_seconds * stroke.decay_scale / std::pow(kModeRatios[m], kModeDecayExponent);
        const double mode_hz = body_hz * kModeRatios[m];
        // Past ten time constants a mode is 87 dB down: stop there.
        const std::size_t audible = std::min(frames, static_cast<std::size_t>(10.0 * decay * sample_rate));
        // The envelopes are stepped by a constant factor per frame: exp(-t / tau) without an
        // exp per frame.
        const double level_step = std::exp(-1.0 / (decay * sample_rate));
        const double fall_step = std::exp(-1.0 / (tuning.pitch_fall_seconds * sample_rate));
        double envelope = level;
        double fall = tuning.pitch_fall_ratio;
        double phase = 0.0;
        for (std::size_t n = 0; n < audible; ++n) {
            out[n] += envelope * std::sin(phase);
            phase += step * mode_hz * (1.0 + fall);
            if (phase > 2.0 * std::numbers::pi) phase -= 2.0 * std::numbers::pi;
            envelope *= level_step;
            fall *= fall_step;
        }
    }

    noise_source noise(stroke.noise_seed);
    const double top_hz = tuning.noise_top_hz * (kSoftNoiseShare + (1.0 - kSoftNoiseShare) * stroke.brightness);
    one_pole_lowpass smooth(top_hz, sample_rate);
    const std::size_t noise_frames =
        std::min(frames, static_cast<std::size_t>(10.0 * kNoiseDecaySeconds * sample_rate));
    const double noise_step = std::exp(-1.0 / (kNoiseDecaySeconds * sample_rate));
    double noise_envelope = tuning.noise_level;
    for (std::size_t n = 0; n < noise_frames; ++n) {
        out[n] += noise_envelope * smooth.process(noise.next());
        noise_envelope *= noise_step;
    }
}
