// The recipe every cymbal shares: struck metal's partials, bands of noise over them, the
// stick's tick where a stick strikes, and nothing left below the plates' lowest modes.
#pragma once

#include <span>
#include <vector>

#include "score/drum_kit.h"
#include "kit_tool/synth/hit_variation.h"
#include "kit_tool/synth/metal.h"

// One cymbal, as the recipe plays it. Levels are relative within a cymbal (a partial's mean
// amplitude, a band's gain on white noise in [-1, 1)); the kit scales each hit to its peak.
struct cymbal_row {
    drum which;
    std::span<const partial_spread> partials;  // added first, in this order
    std::span<const noise_band> bands;         // then these, in this order, drawn from the stroke's noise
    bool stick_tick;                           // struck by a stick: its tick is added last
    double length_seconds;                     // how long a hit is rendered
};

class cymbal_voice {
public:
    explicit cymbal_voice(const cymbal_row& row) : row_(row) {}

    // Mono, the row's length_seconds long, at the sample rate given.
    void render(const hit& stroke, int sample_rate, std::vector<double>& out) const;

private:
    cymbal_row row_;
};
