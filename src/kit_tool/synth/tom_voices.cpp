// The toms differ only in tuning and decay: a larger head sounds lower and rings longer.
#include "kit_tool/synth/tom_voices.h"

namespace {

membrane_tuning tom_tuning(double body_hz, double decay_seconds, double shell_scale, double length_seconds)
{
    // The values fill membrane_tuning by position, so their order must follow its fields. All are
    // doubles, so a swapped pair would still compile.
    return {body_hz,        decay_seconds,  kTomPitchFallRatio, kTomPitchFallSeconds,
            kTomNoiseLevel, kTomNoiseTopHz, shell_scale,        length_seconds};
}

}  // namespace

void tom1_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    // The unqualified constants resolve to tom1_voice's own; the other two classes reuse the same
    // names, so this identical-looking call passes different values in each.
    render_membrane(tom_tuning(kBodyHz, kDecaySeconds, kShellScale, kLengthSeconds), stroke, sample_rate, out);
}

void tom2_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    render_membrane(tom_tuning(kBodyHz, kDecaySeconds, kShellScale, kLengthSeconds), stroke, sample_rate, out);
}

void floor_tom_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    render_membrane(tom_tuning(kBodyHz, kDecaySeconds, kShellScale, kLengthSeconds), stroke, sample_rate, out);
}
