// Struck metal: the dense, inharmonic partials of a cymbal plate and the noise-like wash of
// its countless higher modes, every partial and every band dying at its own rate.
#pragma once

#include <cstdint>
#include <vector>

#include "kit_tool/synth/hit_variation.h"
#include "kit_tool/synth/noise_source.h"

// Partials spread at random (log-uniformly) between two frequencies, as a plate's modes
// crowd together without any harmonic order. Their time constants run from low_decay_seconds
// at the lowest to high_decay_seconds at the highest, log-interpolated; the highest also rise
// over high_rise_seconds, as the energy of the strike spreads from the plate's low modes to
// its high ones (a crash's bright swell), the lowest at once.
struct partial_spread {
    int count;
    double lowest_hz;
    double highest_hz;
    double level;  // each partial's mean amplitude
    double low_decay_seconds;
    double high_decay_seconds;
    double high_rise_seconds;
    // Level per octave up at the hardest stroke; the softest loses soft_tilt_db_per_octave more.
    double tilt_db_per_octave;
    double soft_tilt_db_per_octave;
    // The layout of the partials: the same for every stroke of one cymbal.
    std::uint64_t layout_seed;
};

// White noise through a band, its envelope rising over rise_seconds and dying with
// decay_seconds as its time constant.
struct noise_band {
    double low_hz;
    double high_hz;
    double level;       // at the hardest stroke
    double soft_level;  // at the softest, relative to the hardest: a soft stroke excites less of the top
    double rise_seconds;
    double decay_seconds;
};

// Adds the partials to out (already as long as the hit); the stroke tunes them, scales their
// decay and sets their phases.
void add_partials(const partial_spread& spread, const hit& stroke, int sample_rate, std::vector<double>& out);

// Adds the band, drawn from noise, to out; the stroke scales its decay.
void add_noise_band(const noise_band& band, const hit& stroke, noise_source& noise, int sample_rate,
                    std::vector<double>& out);
