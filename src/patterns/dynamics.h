// A style's dynamics: a velocity for every strike of a drum line, from its tier in the phrase
// or its place in the fill.
#pragma once

#include <cstdint>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/tier_thinning.h"
#include "settings/meter.h"

// A velocity per slot of a drum line, 1 to 127 where it strikes, 0 at a rest.
using velocity_line = std::vector<std::uint8_t>;

// The velocities a strike of a phrase may take: tier 3 (the backbone) 112 to 127, tier 2 92 to
// 110, tier 1 72 to 90; a ghost note 30 to 50.
struct velocity_band {
    int low, high;
};
velocity_band band_of_tier(int tier, bool ghost);

// A fill's strikes rise from kFillFirstVelocity on its first slot to 127 on its last, less a
// spread of up to kFillSpread.
inline constexpr int kFillFirstVelocity = 80;
inline constexpr int kFillSpread = 6;

// The velocities of a drum line of track_length slots laid out as build_drum_line lays it out,
// phrase and fill of Number_of_Measures measures of the meter. A phrase strike takes a velocity
// drawn evenly from its tier's band (tier 0 and an empty list count as tier 1; ghosts: tier 1
// as a ghost note); a fill strike the rise less a drawn spread. One draw per strike, in slot
// order, reduced by the remainder; draw() returns a non-negative number.
template <class Draw>
velocity_line make_velocity_line(const pattern& line, const slot_tiers& tiers, bool ghosts, const meter& measure,
                                 Draw&& draw);

// Where slot i of a drum line lies: in a fill (and its place there), or in a phrase.
struct line_place {
    bool fill;
    std::size_t index;  // the slot within its phrase or fill
    std::size_t length; // the slots of a phrase or fill
};
line_place place_in_line(std::size_t slot, const meter& measure);

// A fill strike's velocity before the spread: the rise from kFillFirstVelocity to 127.
int fill_velocity(std::size_t index, std::size_t length);

template <class Draw>
velocity_line make_velocity_line(const pattern& line, const slot_tiers& tiers, bool ghosts, const meter& measure,
                                 Draw&& draw)
{
    velocity_line velocities(line.size(), 0);
    const auto per_measure = static_cast<std::size_t>(measure.slots_per_measure());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == kRest) continue;
        const line_place place = place_in_line(i, measure);
        int velocity = 0;
        if (place.fill) {
            velocity = fill_velocity(place.index, place.length) -
                       static_cast<int>(static_cast<unsigned long>(draw()) % (kFillSpread + 1));
        } else {
            const int tier = tiers.empty() ? 1 : std::max(1, tiers[place.index % per_measure]);
            const velocity_band band = band_of_tier(tier, ghosts && tier == 1);
            velocity = band.low + static_cast<int>(static_cast<unsigned long>(draw()) %
                                                   static_cast<unsigned long>(band.high - band.low + 1));
        }
        velocities[i] = static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
    }
    return velocities;
}
