// The tight snare: two short-lived shell and head modes under the rattle of the wires.
#pragma once

#include <vector>

#include "kit/synth/hit_variation.h"

class snare_voice {
public:
    // A tightly tuned 14-inch snare: its head's lowest mode and the next strong one.
    static constexpr double kLowModeHz = 180.0;
    static constexpr double kHighModeHz = 330.0;
    static constexpr double kLowModeDecaySeconds = 0.05;  // time constants: the body dies fast
    static constexpr double kHighModeDecaySeconds = 0.035;
    static constexpr double kHighModeLevel = 0.6;  // relative to the low mode
    // The wires buzz from about 2 kHz up; a harder stroke reaches higher.
    static constexpr double kWiresLowHz = 1800.0;
    static constexpr double kSoftWiresTopHz = 5000.0;
    static constexpr double kHardWiresTopHz = 10000.0;
    static constexpr double kWiresDecaySeconds = 0.16;
    static constexpr double kWiresLevel = 1.6;  // relative to the low mode; band-limiting takes much off
    static constexpr double kLengthSeconds = 1.2;

    // Mono, kLengthSeconds long.
    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};
