// The four cymbal voices: closed and open hi-hat, crash and ride, each struck metal with its
// own spread of partials, its own wash of noise bands and the stick's tick.
#pragma once

#include <vector>

#include "kit/synth/hit_variation.h"

// A pair of 14-inch hi-hats pressed together: the plates damp each other, so everything is
// gone within about a tenth of a second but a faint rattle.
class hihat_closed_voice {
public:
    static constexpr int kPartials = 110;
    static constexpr double kLowestHz = 450.0;
    static constexpr double kHighestHz = 15000.0;
    static constexpr double kLowDecaySeconds = 0.06;  // time constants
    static constexpr double kHighDecaySeconds = 0.032;
    static constexpr double kNoiseLowHz = 5000.0;
    static constexpr double kNoiseDecaySeconds = 0.038;
    // The plates still touch loosely: a faint rattle outlasts the ring, as recorded closed
    // hats keep 30 to 50 dB under their attack from 0.2 to 0.4 s.
    static constexpr double kRattleLowHz = 190.0;
    static constexpr double kRattleDecaySeconds = 0.075;
    // The plates knocking together ("chick"): a short band low in the hat's range.
    static constexpr double kChickLowHz = 300.0;
    static constexpr double kChickHighHz = 2500.0;
    static constexpr double kChickDecaySeconds = 0.015;
    static constexpr double kLengthSeconds = 0.5;

    // Mono, kLengthSeconds long.
    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};

// The same hats apart: the top plate rings freely for about a second, bright and hissing.
class hihat_open_voice {
public:
    static constexpr int kPartials = 150;
    static constexpr double kLowestHz = 700.0;
    static constexpr double kHighestHz = 13000.0;
    static constexpr double kLowDecaySeconds = 0.34;
    static constexpr double kHighDecaySeconds = 0.19;
    static constexpr double kRiseSeconds = 0.008;
    static constexpr double kNoiseLowHz = 4000.0;
    static constexpr double kNoiseHighHz = 11000.0;
    static constexpr double kNoiseDecaySeconds = 0.2;
    // The loose plates brush each other: a faint band below the partials that lasts as long.
    static constexpr double kBrushLowHz = 100.0;
    static constexpr double kBrushHighHz = 1500.0;
    static constexpr double kBrushDecaySeconds = 0.25;
    static constexpr double kLengthSeconds = 2.5;

    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};

// An 18-inch crash: struck on its edge, its low modes pass their energy up to the high ones
// over the first tens of milliseconds, so it swells bright, then falls over some three seconds.
class crash_voice {
public:
    static constexpr int kPartials = 180;
    static constexpr double kLowestHz = 280.0;
    static constexpr double kHighestHz = 15000.0;
    static constexpr double kLowDecaySeconds = 0.65;
    static constexpr double kHighDecaySeconds = 0.42;
    static constexpr double kSwellSeconds = 0.05;  // the top partials' rise
    static constexpr double kWashLowHz = 3000.0;
    static constexpr double kWashSplitHz = 8000.0;  // the wash's two bands meet here
    static constexpr double kWashRiseSeconds = 0.03;
    static constexpr double kWashDecaySeconds = 0.45;
    static constexpr double kTopWashDecaySeconds = 0.33;
    static constexpr double kLengthSeconds = 4.5;

    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};

// A 20-inch ride struck on its bow: the stick's clear ping, a few strong partials that ring
// on, over a long, quieter wash.
class ride_voice {
public:
    static constexpr int kPingPartials = 7;
    static constexpr double kPingLowestHz = 700.0;
    static constexpr double kPingHighestHz = 3200.0;
    static constexpr double kPingDecaySeconds = 0.6;
    static constexpr int kWashPartials = 150;
    static constexpr double kWashLowestHz = 350.0;
    static constexpr double kWashHighestHz = 13000.0;
    static constexpr double kWashLowDecaySeconds = 0.52;
    static constexpr double kWashHighDecaySeconds = 0.36;
    static constexpr double kWashRiseSeconds = 0.02;
    static constexpr double kNoiseLowHz = 4000.0;
    static constexpr double kNoiseDecaySeconds = 0.35;
    static constexpr double kLengthSeconds = 4.5;

    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;
};
