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

// The five variants as the kit takes them: which of the instrument's samples each is, and
// where a note is played for it (a SoundFont's), the MIDI velocity it is played at; 0 where
// the sample is read from its file.
struct variant_choice {
    std::array<std::size_t, kVariantsPerDrum> samples{};
    std::array<int, kVariantsPerDrum> velocities{};
};

// The samples of choose_variants, each read from its file.
variant_choice recorded_variants(const library_instrument& instrument);

// A key's variants, each a note played. Where five or more of its velocity layers lie in the
// upper half (by their middle velocity), five of them as choose_variants picks them, each
// played at its top; else five velocities spread evenly over the upper half of the key's
// velocities, each playing the layer the font has there (or, across a gap between layers,
// the nearest), so that harder strokes sound harder, as a drummer's strong strokes.
variant_choice played_variants(const library_instrument& instrument);
