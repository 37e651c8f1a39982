// The pitch a drum sounds at, and whether a kit's drums lie in the order drummers tune them:
// the toms falling from tom 1 to the floor tom, the bass drum below them all.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "audio/sample.h"
#include "kit_tool/kit_import.h"

// The lowest spectral peak within 6 dB of the strongest, between 40 Hz (under any kick) and
// 1 kHz, from 50 to 500 ms after the strike (the first frame within 20 dB of the peak): the
// lowest mode of the drum's body once its attack is over. For a tom only peaks that stand
// 8 dB over the spectrum within two semitones on both sides count (every peak, where none
// does), so that a room's rumble is no mode. 0 for a silent hit, or one that ends within
// 0.15 s of its strike.
double drum_pitch_hz(const sample& hit, drum which);

// The pitches of a drum's variants, lowest and highest, the silent ones (0) left out; both 0
// when all are.
struct pitch_range {
    double low_hz = 0.0;
    double high_hz = 0.0;
};
pitch_range range_of(const std::vector<double>& pitches);

// One sentence for each way the drums' pitches (by the drum's enum value) break the order:
// toms that rise from tom 1 to the floor tom, a bass drum above another drum. A drum counts as
// above another only where every variant is more than two semitones above every variant of the
// other, so a rack tom that plays tom 1 and tom 2, or a drum whose strokes ring at different
// modes, is no fault. A drum of unknown pitch takes part in nothing.
std::vector<std::string> pitch_order_problems(const std::array<pitch_range, kDrums>& pitch);
