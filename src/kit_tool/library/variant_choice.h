// Which of an instrument's samples become the drum's five variants.
#pragma once

#include <array>
#include <cstddef>

#include "score/drum_kit.h"
#include "kit_tool/library/sample_library.h"

// Indexes into instrument.samples, variant 1 first, softest first. Five or fewer samples are
// used in turn (two give 1, 2, 1, 2, 1); of more, five spread evenly over those in the upper
// half of the velocities (by each one's middle velocity), or the loudest five where fewer
// than five lie there. Round-robin samples of one velocity follow their sequence.
// The instrument must have at least one sample.
std::array<std::size_t, kVariantsPerDrum> choose_variants(const library_instrument& instrument);
