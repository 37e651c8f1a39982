// The membrane. Mode ratios are those of an ideal circular membrane: the zeros j(m,n) of the
// Bessel functions over j(0,1) = 2.4048 (Abramowitz and Stegun, table 9.5). Higher modes lose energy faster to the air,
// so each decays as the lowest does over its ratio to the power 0.8: our choice between equal
// decay (power 0) and losses in proportion to frequency (power 1), scattered a little per mode
// as the modes of a real head are. A tom has two heads: the resonant head, tuned a little
// apart, answers every mode a few hertz off the batter head's, and the two beat.
#include "kit_tool/synth/membrane.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/noise_source.h"
#include "kit_tool/synth/pitch.h"

namespace {

struct mode {
    double ratio;        // over the lowest mode
    double level;        // at the hardest stroke, over the lowest mode
    double decay_scale;  // the scatter of this mode's decay about the power law
};

// (0,1) (1,1) (2,1) (0,2) (3,1) (1,2) (4,1) (2,2) (0,3) (5,1) (3,2) (6,1). A stick near the
// edge excites the modes with nodal diameters well, the symmetric ones (0,n) less.
constexpr std::array<mode, 12> kModes = {{
    {1.000, 1.00, 1.00},
    {1.593, 0.50, 0.90},
    {2.136, 0.32, 1.10},
    {2.295, 0.16, 0.80},
    {2.653, 0.20, 1.05},
    {2.917, 0.12, 0.95},
    {3.156, 0.11, 1.10},
    {3.500, 0.08, 0.90},
    {3.599, 0.05, 0.85},
    {3.648, 0.07, 1.00},
    {4.059, 0.05, 0.95},
    {4.132, 0.045, 1.05},
}};
constexpr double kModeDecayExponent = 0.8;
// The resonant head: tuned about 20 cents above the batter (beats of 1 to 2 Hz on the lowest
// mode), answering at a third of the batter's level and ringing a little longer, as it is not
// damped by the stick.
constexpr double kResonantDetuneRatio = 1.012;
constexpr double kResonantLevel = 0.35;
constexpr double kResonantDecayScale = 1.1;

// The shell and the air around the heads: so many modes, so close together, above 1 kHz that
// they sound as a band of noise, each octave dying at its own rate (higher sooner), as a
// recorded tom's spectrogram shows: a smooth wedge, not lines. Octaves of a 12-inch shell;
// a larger shell scales them down. Recorded toms lose their highs 40 dB within 0.2 to 0.5 s,
// time constants of about 30 to 90 ms.
struct shell_band {
    double centre_hz;
    double level;  // over the lowest head mode, before the band's filter takes its share
    double decay_seconds;
};
constexpr std::array<shell_band, 4> kShellBands = {{
    {1400.0, 0.7, 0.065},
    {2800.0, 0.55, 0.05},
    {5600.0, 0.4, 0.035},
    {11200.0, 0.28, 0.028},
}};
constexpr double kShellBandQ = 1.4;  // about an octave wide
// The shell's noise has its own sequence, apart from the stick's.
constexpr std::uint64_t kShellSeedOffset = 0x5348454C4Cull;

constexpr double kNoiseDecaySeconds = 0.015;
constexpr double kSoftNoiseShare = 0.4;  // the softest stroke's share of the noise top end
// Past ten time constants a partial is 87 dB down: stop there.
constexpr double kAudibleTimeConstants = 10.0;
constexpr std::size_t kRenormaliseMask = 1023;  // every 1024 frames

// Adds a sine starting at zero phase whose frequency falls from hz * (1 + fall_ratio) to hz.
// The sine is the imaginary part of a unit phasor turned a step each frame, rather than a
// sin() a frame, which was a third of the kit's synthesis time: the settled turn is fixed,
// and the pitch drop's extra angle e (under 0.02 rad a frame for any tom) is turned by
// cos e and sin e from their series, exact to 1e-11 there. The phasor's length is set back
// to 1 now and then, so that rounding never makes it grow or shrink.
void add_partial(double hz, double level, double decay_seconds, double fall_ratio, double fall_seconds,
                 int sample_rate, std::vector<double>& out)
{
    const std::size_t audible =
        std::min(out.size(), static_cast<std::size_t>(kAudibleTimeConstants * decay_seconds * sample_rate));
    const double step = 2.0 * std::numbers::pi * hz / sample_rate;
    const double settled_re = std::cos(step), settled_im = std::sin(step);
    // The envelopes are stepped by a constant factor per frame: exp(-t / tau) without an exp
    // per frame.
    const double level_step = std::exp(-1.0 / (decay_seconds * sample_rate));
    const double fall_step = std::exp(-1.0 / (fall_seconds * sample_rate));
    double envelope = level;
    double extra = step * fall_ratio;  // the drop's extra angle this frame
    double re = 1.0, im = 0.0;
    for (std::size_t n = 0; n < audible; ++n) {
        out[n] += envelope * im;
        const double e2 = extra * extra;
        const double extra_re = 1.0 - e2 / 2.0 + e2 * e2 / 24.0;
        const double extra_im = extra * (1.0 - e2 / 6.0 + e2 * e2 / 120.0);
        const double turn_re = settled_re * extra_re - settled_im * extra_im;
        const double turn_im = settled_re * extra_im + settled_im * extra_re;
        const double next_re = re * turn_re - im * turn_im;
        im = re * turn_im + im * turn_re;
        re = next_re;
        if ((n & kRenormaliseMask) == kRenormaliseMask) {
            const double length = std::sqrt(re * re + im * im);
            re /= length;
            im /= length;
        }
        envelope *= level_step;
        extra *= fall_step;
    }
}

}  // namespace

void render_membrane(const membrane_tuning& tuning, const hit& stroke, int sample_rate, std::vector<double>& out)
{
    const std::size_t frames = static_cast<std::size_t>(tuning.length_seconds * sample_rate);
    out.assign(frames, 0.0);

    const double body_hz = tuning.body_hz * cents_to_ratio(stroke.pitch_cents);
    for (std::size_t m = 0; m < kModes.size(); ++m) {
        const mode& k = kModes[m];
        // A harder stroke puts relatively more into the upper modes.
        const double level = m == 0 ? k.level : k.level * (0.55 + 0.45 * stroke.brightness);
        const double decay = tuning.decay_seconds * stroke.decay_scale * k.decay_scale /
                             std::pow(k.ratio, kModeDecayExponent);
        add_partial(body_hz * k.ratio, level, decay, tuning.pitch_fall_ratio, tuning.pitch_fall_seconds, sample_rate,
                    out);
        add_partial(body_hz * k.ratio * kResonantDetuneRatio, level * kResonantLevel, decay * kResonantDecayScale,
                    tuning.pitch_fall_ratio, tuning.pitch_fall_seconds, sample_rate, out);
    }
    // The shell is not stretched by the stick: its bands keep their place.
    for (std::size_t b = 0; b < kShellBands.size(); ++b) {
        const shell_band& band = kShellBands[b];
        noise_source shell_noise(stroke.noise_seed + kShellSeedOffset * (b + 1));
        biquad filter = biquad::bandpass(band.centre_hz * tuning.shell_scale, kShellBandQ, sample_rate);
        const double decay = band.decay_seconds * stroke.decay_scale;
        const std::size_t audible =
            std::min(frames, static_cast<std::size_t>(kAudibleTimeConstants * decay * sample_rate));
        const double step = std::exp(-1.0 / (decay * sample_rate));
        double envelope = band.level * (0.5 + 0.5 * stroke.brightness);
        for (std::size_t n = 0; n < audible; ++n) {
            out[n] += envelope * filter.process(shell_noise.next());
            envelope *= step;
        }
    }

    noise_source noise(stroke.noise_seed);
    const double top_hz = tuning.noise_top_hz * (kSoftNoiseShare + (1.0 - kSoftNoiseShare) * stroke.brightness);
    one_pole_lowpass smooth(top_hz, sample_rate);
    const std::size_t noise_frames =
        std::min(frames, static_cast<std::size_t>(kAudibleTimeConstants * kNoiseDecaySeconds * sample_rate));
    const double noise_step = std::exp(-1.0 / (kNoiseDecaySeconds * sample_rate));
    double noise_envelope = tuning.noise_level;
    for (std::size_t n = 0; n < noise_frames; ++n) {
        out[n] += noise_envelope * smooth.process(noise.next());
        noise_envelope *= noise_step;
    }
}
