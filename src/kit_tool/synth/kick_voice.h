// The big kick drum: a sine body whose pitch drops fast after the beater lands, and the
// beater's short click. The room around it is added where the kit is laid out.
#pragma once

#include <vector>

#include "kit_tool/synth/hit_variation.h"

class kick_voice {
public:
    // A large, loosely tuned bass drum rests around 50 Hz.
    static constexpr double kBodyHz = 50.0;
    // The beater stretches the head, so the first cycles sound about 2.5 times higher.
    static constexpr double kStartPitchRatio = 2.5;
    static constexpr double kPitchFallSeconds = 0.025;  // time constant of the drop
    static constexpr double kDecaySeconds = 0.08;        // time constant of the body's level
    static constexpr double kSecondModeRatio = 1.593;  // Bessel zeros j(1,1) / j(0,1)
    static constexpr double kThirdModeRatio = 2.136;   // j(2,1) / j(0,1)
    static constexpr double kSecondModeLevel = 0.3;    // relative to the lowest mode
    static constexpr double kThirdModeLevel = 0.15;
    static constexpr double kOvertoneDecayRatio = 1.1;  // they die this much faster
    static constexpr double kClickDecaySeconds = 0.004;
    static constexpr double kClickLowHz = 1200.0;   // below this the click would blur the body
    static constexpr double kSoftClickHz = 3500.0;  // the click's top end, softest to hardest stroke
    static constexpr double kHardClickHz = 9000.0;
    static constexpr double kClickLevel = 0.6;     // relative to the body
    static constexpr double kLengthSeconds = 1.0;  // the body is more than 90 dB down by then
    // A body that starts at zero phase and dies within a few cycles leans to its first half
    // cycle, about 1 % of the peak; a recorded kick sits on zero. A blocker this far below
    // the 50 Hz body takes the offset out and leaves the body all but untouched.
    static constexpr double kDcBlockHz = 10.0;

    // Mono, kLengthSeconds long.
    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};
