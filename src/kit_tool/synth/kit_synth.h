// The default kit, synthesised from scratch: the drums' 25 hits and the cymbals' 25.
#pragma once

#include <array>

#include "score/drum_kit.h"
#include "audio/sample.h"
#include "kit_tool/kit_files.h"

// Full scale is 1.0; the kit trims each hit where it falls below -60 dB of it.
inline constexpr double kTrimLevel = 0.001;
inline constexpr double kFadeSeconds = 0.01;

// The hardest stroke's peak on the louder channel, before the mixer's fixed gains. A kick
// and two toms struck together then peak near 0.7 after those gains (0.6 for the kick, 0.4
// for each tom; their peaks do not fall on the same frame), which leaves room for the tails
// that ring into later hits.
double loudest_peak(drum which);

// The same 50 records, bit for bit, on every call: entry k is kit_file_entry(k).
std::array<sample, kAllKitFiles> synthesise_kit();

// One hit of one drum, variant 1 to 5, as a record with the standard header.
sample synthesise_hit(drum which, int variant);
