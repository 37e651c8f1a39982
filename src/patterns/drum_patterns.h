// The patterns of one run, one per drum, shaped in the fixed order of the random draws.
#pragma once

#include "patterns/pattern.h"
#include "score/meter.h"
#include "score/voices.h"

// One pattern per drum, in drum order.
struct drum_patterns {
    pattern bass, tom1, tom2, floor_tom, snare;

    // A drum's pattern by its voice; which is one of the five drums.
    pattern& of(voice which);
    const pattern& of(voice which) const;
};

struct phrase_and_fill {
    drum_patterns phrase, fill;
};

// The ten patterns of Number_of_Measures measures of the meter, each full of its drum's letter
// (A bass drum, B tom 1, C tom 2, D floor tom, E snare), then shaped: the bass drum's slots
// off the beats cleared, all ten thinned by their group's density (phrases first, each in
// drum order), and the two-hand rule over tom 1, tom 2, floor tom and snare, phrase then fill.
phrase_and_fill make_shaped_patterns(const meter& measure = kFourFour);

// The five drum lines of track_length slots, from patterns of measures of the meter.
drum_patterns build_drum_lines(const phrase_and_fill& patterns, const meter& measure = kFourFour);
