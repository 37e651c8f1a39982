// The snare. The wires answer the head a moment late: their envelope rises over about a
// millisecond rather than jumping.
#include "kit_tool/synth/snare_voice.h"

#include <cmath>
#include <numbers>

#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/noise_source.h"
#include "kit_tool/synth/pitch.h"

namespace {

constexpr double kWiresRiseSeconds = 0.001;

}  // namespace

void snare_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    // The product is cut to whole frames: 1.2 s at 44100 Hz gives 52920.
    const std::size_t frames = static_cast<std::size_t>(kLengthSeconds * sample_rate);
    out.assign(frames, 0.0);

    const double ratio = cents_to_ratio(stroke.pitch_cents);
    const double low_turn = 2.0 * std::numbers::pi * kLowModeHz * ratio / sample_rate;
    const double high_turn = 2.0 * std::numbers::pi * kHighModeHz * ratio / sample_rate;
    // Brightness moves the upper mode between 0.36 at 0 and the full 0.6 at 1, while the low mode
    // keeps its level of 1.
    const double high_level = kHighModeLevel * (0.6 + 0.4 * stroke.brightness);
    const double low_decay = kLowModeDecaySeconds * stroke.decay_scale;
    const double high_decay = kHighModeDecaySeconds * stroke.decay_scale;
    const double wires_decay = kWiresDecaySeconds * stroke.decay_scale;

    // Seeded from the stroke alone, so rendering the same stroke again repeats the same rattle.
    noise_source noise(stroke.noise_seed);
    biquad low_cut = biquad::highpass(kWiresLowHz, kFlatQ, sample_rate);
    biquad top =
        biquad::lowpass(kSoftWiresTopHz + (kHardWiresTopHz - kSoftWiresTopHz) * stroke.brightness, kFlatQ, sample_rate);
    // Every exp(-t / tau) is stepped by a constant factor per frame rather than computed.
    const double low_decay_step = std::exp(-1.0 / (low_decay * sample_rate));
    const double high_decay_step = std::exp(-1.0 / (high_decay * sample_rate));
    const double wires_decay_step = std::exp(-1.0 / (wires_decay * sample_rate));
    // The tail starts at a twentieth of the burst but decays half as fast. With decay_scale 1 it
    // overtakes the burst after 0.08 * ln 20, about 0.24 s.
    const double tail_decay_step = std::exp(-1.0 / (kWiresTailDecaySeconds * stroke.decay_scale * sample_rate));
    // Unlike the decays, the rise ignores decay_scale, so the wires' delay stays the same on every
    // stroke.
    const double rise_step = std::exp(-1.0 / (kWiresRiseSeconds * sample_rate));
    double low_level = 1.0;
    double high_envelope = high_level;
    double wires_level = kWiresLevel;
    double tail_level = kWiresLevel * kWiresTailLevel;
    double unrisen = 1.0;
    double low_phase = 0.0;
    double high_phase = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        const double body = low_level * std::sin(low_phase) + high_envelope * std::sin(high_phase);
        // The noise is filtered before the envelope is applied, so the envelope shapes the band
        // directly. The factor 1 - unrisen is 0 on the first frame and about 0.63 after 1 ms.
        const double wires =
            (wires_level + tail_level) * (1.0 - unrisen) * top.process(low_cut.process(noise.next()));
        out[n] = body + wires;
        low_phase += low_turn;
        // One subtraction is enough as long as a frame's turn stays below a full circle; untuned,
        // the high mode turns about 0.047 radians at 44100 Hz.
        if (low_phase > 2.0 * std::numbers::pi) low_phase -= 2.0 * std::numbers::pi;
        high_phase += high_turn;
        if (high_phase > 2.0 * std::numbers::pi) high_phase -= 2.0 * std::numbers::pi;
        low_level *= low_decay_step;
        high_envelope *= high_decay_step;
        wires_level *= wires_decay_step;
        tail_level *= tail_decay_step;
        unrisen *= rise_step;
    }
    dc_blocker(kDcBlockHz, sample_rate).process(out);
}
