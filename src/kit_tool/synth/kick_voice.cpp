// The kick: the phase is accumulated sample by sample, so the falling pitch never jumps.
#include "kit_tool/synth/kick_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/noise_source.h"
#include "kit_tool/synth/pitch.h"

void kick_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    const std::size_t frames = static_cast<std::size_t>(kLengthSeconds * sample_rate);
    out.assign(frames, 0.0);

    const double body_hz = kBodyHz * cents_to_ratio(stroke.pitch_cents);
    const double decay = kDecaySeconds * stroke.decay_scale;
    const double step = 2.0 * std::numbers::pi / sample_rate;
    // exp(-t / tau) stepped by a constant factor per frame rather than computed per frame.
    const double fall_step = std::exp(-1.0 / (kPitchFallSeconds * sample_rate));
    const double level_step = std::exp(-1.0 / (decay * sample_rate));
    double fall = kStartPitchRatio - 1.0;
    double envelope = 1.0;
    double phase = 0.0;
    // The head's next two modes (the circular membrane's 1.59 and 2.14 times the lowest) give
    // the body its knock around 80 to 110 Hz; they die faster than the lowest.
    const double overtone_level_step = std::exp(-1.0 / (decay / kOvertoneDecayRatio * sample_rate));
    double overtone_envelope = 1.0;
    double phase2 = 0.0, phase3 = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        out[n] = envelope * std::sin(phase) +
                 overtone_envelope * (kSecondModeLevel * std::sin(phase2) + kThirdModeLevel * std::sin(phase3));
        const double turn = step * body_hz * (1.0 + fall);
        phase += turn;
        if (phase > 2.0 * std::numbers::pi) phase -= 2.0 * std::numbers::pi;
        phase2 += kSecondModeRatio * turn;
        if (phase2 > 2.0 * std::numbers::pi) phase2 -= 2.0 * std::numbers::pi;
        phase3 += kThirdModeRatio * turn;
        if (phase3 > 2.0 * std::numbers::pi) phase3 -= 2.0 * std::numbers::pi;
        fall *= fall_step;
        envelope *= level_step;
        overtone_envelope *= overtone_level_step;
    }

    noise_source noise(stroke.noise_seed);
    biquad low_cut = biquad::highpass(kClickLowHz, kFlatQ, sample_rate);
    biquad top = biquad::lowpass(kSoftClickHz + (kHardClickHz - kSoftClickHz) * stroke.brightness, kFlatQ, sample_rate);
    const std::size_t click_frames =
        std::min(frames, static_cast<std::size_t>(10.0 * kClickDecaySeconds * sample_rate));
    const double click_step = std::exp(-1.0 / (kClickDecaySeconds * sample_rate));
    // The softest stroke clicks at half the hardest one's level.
    double click_envelope = kClickLevel * (0.5 + 0.5 * stroke.brightness);
    for (std::size_t n = 0; n < click_frames; ++n) {
        out[n] += click_envelope * top.process(low_cut.process(noise.next()));
        click_envelope *= click_step;
    }
    dc_blocker(kDcBlockHz, sample_rate).process(out);
}
