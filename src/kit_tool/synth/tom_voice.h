// The toms: one struck head, tuned by its row of the table of the three (tom 1 high, tom 2
// mid, the floor tom low and longest).
#pragma once

#include <array>
#include <vector>

#include "score/drum_kit.h"
#include "kit_tool/synth/hit_variation.h"
#include "kit_tool/synth/membrane.h"

// Shared by the toms: the stroke drives the head about 10 % sharp, and it settles within
// about a fifth of a second.
inline constexpr double kTomPitchFallRatio = 0.10;
inline constexpr double kTomPitchFallSeconds = 0.06;
inline constexpr double kTomNoiseLevel = 0.25;
inline constexpr double kTomNoiseTopHz = 4000.0;

// What sets one tom apart from the others: a larger head sounds lower and rings longer.
struct tom_row {
    drum which;
    double body_hz;         // the lowest mode once the head has settled
    double decay_seconds;   // time constant of the lowest mode's level
    double shell_scale;     // the shell's bands over a 12-inch shell's: a larger shell is lower
    double length_seconds;  // how long a hit is rendered
};

inline constexpr std::array<tom_row, 3> kTomRows = {{
    // A 12-inch shell.
    {.which = drum::tom1, .body_hz = 185.0, .decay_seconds = 0.3, .shell_scale = 1.0, .length_seconds = 2.2},
    // A 14-inch shell: 12/14 of the 12-inch shell's bands.
    {.which = drum::tom2, .body_hz = 135.0, .decay_seconds = 0.31, .shell_scale = 0.86, .length_seconds = 2.5},
    // A 16-inch shell: 12/16.
    {.which = drum::floor_tom, .body_hz = 95.0, .decay_seconds = 0.33, .shell_scale = 0.75, .length_seconds = 2.9},
}};

// The row of tom 1, tom 2 or the floor tom; throws std::invalid_argument for any other drum.
const tom_row& tom_row_of(drum which);

class tom_voice {
public:
    explicit tom_voice(const tom_row& row);

    // Mono, the row's length_seconds long, at the sample rate given.
    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;

private:
    membrane_tuning tuning_;
};
