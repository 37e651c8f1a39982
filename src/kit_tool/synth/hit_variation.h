// How the five variants of a drum differ, the way five real strokes on one drum differ.
#pragma once

#include <cstdint>

#include "score/drum_kit.h"

struct hit {
    double level_db;           // 0 for the hardest stroke of the five, down to -2.5
    double pitch_cents;        // within about +-15 cents of the drum's tuning
    double decay_scale;        // within about +-8 % of the drum's decay
    double brightness;         // 0 for the softest stroke to 1 for the hardest
    std::uint64_t noise_seed;  // each stroke has its own noise
};

inline constexpr double kHitLevelRangeDb = 2.5;

// variant: 1 to 5.
hit variant_hit(drum which, int variant);
