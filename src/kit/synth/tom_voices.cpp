// The toms differ only in tuning and decay: a larger head sounds lower and rings longer.
#include "kit/synth/tom_voices.h"

namespace {

membrane_tuning tom_tuning(double body_hz, double decay_seconds, double length_seconds)
{
    return {body_hz,        decay_seconds,  kTomPitchFallRatio, kTomPitchFallSeconds,
            kTomNoiseLevel, kTomNoiseTopHz, length_seconds};
}

}  // namespace

void tom1_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    render_membrane(tom_tuning(kBodyHz, kDecaySeconds, kLengthSeconds), stroke, sample_rate, out);
}

void tom2_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    render_membrane(tom_tuning(kBodyHz, kDecaySeconds, kLengthSeconds), stroke, sample_rate, out);
}

void floor_tom_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    render_membrane(tom_tuning(kBodyHz, kDecaySeconds, kLengthSeconds), stroke, sample_rate, out);
}
