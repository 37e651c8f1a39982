// The tight snare: two short-lived shell and head modes under the rattle of the wires.
#pragma once

#include <vector>

#include "kit_tool/synth/hit_variation.h"

class snare_voice {
public:
    // A tightly tuned 14-inch snare: its head's lowest mode and the next strong one.
    static constexpr double kLowModeHz = 180.0;
    static constexpr double kHighModeHz = 330.0;
    static constexpr double kLowModeDecaySeconds = 0.05;  // time constants: the body dies fast
    static constexpr double kHighModeDecaySeconds = 0.035;
    static constexpr double kHighModeLevel = 0.6;  // relative to the low mode
    // The wires' buzz, tuned to what recorded snares measure: 99 % of the energy within
    // 0.08 to 0.1 s and a spectral centroid over the first 200 ms of 1.5 to 1.9 kHz. Hence a
    // band of about 1.4 to 5 kHz (a harder stroke reaches a little higher) and a short decay;
    // the body's modes pull the centroid below the band.
    static constexpr double kWiresLowHz = 1400.0;
    static constexpr double kSoftWiresTopHz = 4300.0;
    static constexpr double kHardWiresTopHz = 4900.0;
    static constexpr double kWiresDecaySeconds = 0.04;
    // Loose wires buzz on after the first burst: recorded snares' highs take 0.21 to 0.38 s to
    // fall 40 dB, while their level 0.1 s after the strike is already 26 to 40 dB down.
    static constexpr double kWiresTailLevel = 0.05;  // relative to the first burst
    static constexpr double kWiresTailDecaySeconds = 0.08;
    static constexpr double kWiresLevel = 3.1;  // relative to the low mode; band-limiting takes much off
    static constexpr double kLengthSeconds = 1.2;
    // Modes that start at zero phase and die within a few cycles lean to their first half
    // cycle, near 0.2 % of the peak; a recorded snare sits on zero. Far below the 180 Hz mode.
    static constexpr double kDcBlockHz = 10.0;

    // Mono, kLengthSeconds long.
    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};
