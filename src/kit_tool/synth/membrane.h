// The struck drum head shared by the toms: the batter head's inharmonic modes beating against
// the resonant head's, the pitch drop after the stroke, the shell's own ring and a little
// stick noise.
#pragma once

#include <vector>

#include "kit_tool/synth/hit_variation.h"

struct membrane_tuning {
    double body_hz;             // the lowest mode once the head has settled
    double decay_seconds;       // time constant of the lowest mode's level
    double pitch_fall_ratio;    // how far above body_hz the stroke starts, 0.1 for 10 %
    double pitch_fall_seconds;  // time constant of the drop
    double noise_level;         // the stick noise, relative to the lowest mode
    double noise_top_hz;        // the stick noise's top end at the hardest stroke
    double shell_scale;         // the shell's bands sit this times a 12-inch shell's: a larger shell is lower
    double length_seconds;
};

// Mono, tuning.length_seconds long.
void render_membrane(const membrane_tuning& tuning, const hit& stroke, int sample_rate, std::vector<double>& out);
