// The toms differ only in tuning and decay: each is the shared membrane tuned by its row.
#include "kit_tool/synth/tom_voice.h"

#include <stdexcept>

const tom_row& tom_row_of(drum which)
{
    for (const tom_row& row : kTomRows)
        if (row.which == which) return row;
    throw std::invalid_argument("tom_row_of: not a tom");
}

tom_voice::tom_voice(const tom_row& row)
    : tuning_{.body_hz = row.body_hz,
              .decay_seconds = row.decay_seconds,
              .pitch_fall_ratio = kTomPitchFallRatio,
              .pitch_fall_seconds = kTomPitchFallSeconds,
              .noise_level = kTomNoiseLevel,
              .noise_top_hz = kTomNoiseTopHz,
              .shell_scale = row.shell_scale,
              .length_seconds = row.length_seconds}
{
}

void tom_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    render_membrane(tuning_, stroke, sample_rate, out);
}
