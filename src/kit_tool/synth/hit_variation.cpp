// The five strokes. A harder stroke is louder and excites more of the upper modes, so the
// brightness follows the level; pitch and decay wander independently of it.
#include "kit_tool/synth/hit_variation.h"

#include <array>

namespace {

struct stroke {
    double level_db;
    double pitch_cents;
    double decay_scale;
};

constexpr std::array<stroke, kVariantsPerDrum> kStrokes = {{
    {0.0, 5.0, 1.00},
    {-1.2, -8.0, 0.95},
    {-0.5, 12.0, 1.06},
    {-2.4, -13.0, 0.93},
    {-1.8, 2.0, 1.07},
}};

}  // namespace

hit variant_hit(drum which, int variant)
{
    const int drum_index = static_cast<int>(which);
    // Rotated per drum, so that the loudest stroke is not the same variant on every drum.
    const stroke& s = kStrokes[static_cast<std::size_t>((variant - 1 + drum_index) % kVariantsPerDrum)];
    hit h{};
    h.level_db = s.level_db;
    h.pitch_cents = s.pitch_cents;
    h.decay_scale = s.decay_scale;
    h.brightness = 1.0 + s.level_db / kHitLevelRangeDb;
    h.noise_seed = 0x6B69745F6E6F6973ull + static_cast<std::uint64_t>(drum_index * kVariantsPerDrum + variant);
    return h;
}
