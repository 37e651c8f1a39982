// The three toms: tom 1 high, tom 2 mid, the floor tom low and longest.
#pragma once

#include <vector>

#include "kit_tool/synth/hit_variation.h"
#include "kit_tool/synth/membrane.h"

// Shared by the toms: the stroke drives the head about 10 % sharp, and it settles within
// about a fifth of a second.
inline constexpr double kTomPitchFallRatio = 0.10;
inline constexpr double kTomPitchFallSeconds = 0.06;
inline constexpr double kTomNoiseLevel = 0.25;
inline constexpr double kTomNoiseTopHz = 4000.0;

class tom1_voice {
public:
    static constexpr double kBodyHz = 185.0;
    static constexpr double kDecaySeconds = 0.3;
    static constexpr double kShellScale = 1.0;  // a 12-inch shell
    static constexpr double kLengthSeconds = 2.2;

    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};

class tom2_voice {
public:
    static constexpr double kBodyHz = 135.0;
    static constexpr double kDecaySeconds = 0.31;
    static constexpr double kShellScale = 0.86;  // a 14-inch shell: 12/14 of the 12-inch shell's bands
    static constexpr double kLengthSeconds = 2.5;

    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};

class floor_tom_voice {
public:
    static constexpr double kBodyHz = 95.0;
    static constexpr double kDecaySeconds = 0.33;
    static constexpr double kShellScale = 0.75;  // a 16-inch shell: 12/16
    static constexpr double kLengthSeconds = 2.9;

    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};
