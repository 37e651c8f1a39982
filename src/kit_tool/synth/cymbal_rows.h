// The five cymbals as rows of the cymbal recipe: closed and open hi-hat, crash, ride and the
// pedal hi-hat, each metal with its own spread of partials and its own wash of noise bands,
// the struck ones with the stick's tick. Tuned side by side with recorded hats and cymbals
// (the README's sound table).
#pragma once

#include <array>
#include <limits>

#include "score/drum_kit.h"
#include "kit_tool/synth/cymbal_voice.h"
#include "kit_tool/synth/metal.h"

// A band open to the top: its filter stops where the kit's rate can hold it (add_noise_band).
inline constexpr double kOpenTopHz = std::numeric_limits<double>::infinity();

// A pair of 14-inch hi-hats pressed together: the plates damp each other, so everything is
// gone within about a tenth of a second but a faint rattle.
inline constexpr partial_spread kClosedHatPartials[] = {{.count = 110,
                                                         .lowest_hz = 450.0,
                                                         .highest_hz = 15000.0,
                                                         .level = 0.05,
                                                         .low_decay_seconds = 0.06,
                                                         .high_decay_seconds = 0.032,
                                                         .high_rise_seconds = 0.0,
                                                         .tilt_db_per_octave = 0.0,
                                                         .soft_tilt_db_per_octave = 3.0,
                                                         .layout_seed = 0x68682D636C6F7365ull}};
inline constexpr noise_band kClosedHatBands[] = {
    // The sizzle.
    {.low_hz = 5000.0, .high_hz = kOpenTopHz, .level = 0.8, .soft_level = 0.4, .rise_seconds = 0.0,
     .decay_seconds = 0.038},
    // The plates knocking together ("chick"): a short band low in the hat's range.
    {.low_hz = 300.0, .high_hz = 2500.0, .level = 0.6, .soft_level = 1.0, .rise_seconds = 0.0,
     .decay_seconds = 0.015},
    // The plates still touch loosely: a faint rattle outlasts the ring, as recorded closed
    // hats keep 30 to 50 dB under their attack from 0.2 to 0.4 s.
    {.low_hz = 190.0, .high_hz = kOpenTopHz, .level = 0.03, .soft_level = 0.7, .rise_seconds = 0.0,
     .decay_seconds = 0.075},
};

// The same hats closed by the foot, no stick touching them: the top plate drops onto the bottom
// one, so the "chick" of the plates knocking together leads, and the foot keeps them pressed
// hard together, which damps them sooner than a stick's stroke on closed hats. Recorded pedal
// hats are far duller than their closed hats: the AVL Black Pearl's (from-library, key 44)
// has its spectral centroid at 360 to 430 Hz against 9.7 to 11 kHz for its closed hat, and the
// General MIDI SoundFonts' "High Hat Foot" at 7.9 kHz against 9.2 kHz. So the plates' partials
// here reach only 9 kHz, lean 3 dB an octave downwards and die in 22 to 45 ms (the closed
// hat's: 32 to 60 ms), the chick is the loudest part, and the sizzle is weak and short; no
// rattle, the plates being held tight. The result: a centroid of 0.6 to 0.8 kHz, 35 to 42 dB
// down by 0.1 s (the closed hat: 29 to 32 dB; the AVL pedal: 35 dB).
inline constexpr partial_spread kPedalHatPartials[] = {{.count = 60,
                                                        .lowest_hz = 400.0,
                                                        .highest_hz = 9000.0,
                                                        .level = 0.04,
                                                        .low_decay_seconds = 0.045,
                                                        .high_decay_seconds = 0.022,
                                                        .high_rise_seconds = 0.0,
                                                        .tilt_db_per_octave = -3.0,
                                                        .soft_tilt_db_per_octave = 3.0,
                                                        .layout_seed = 0x68682D706564616Cull}};
inline constexpr noise_band kPedalHatBands[] = {
    // The plates knocking together, lower and a little longer than the closed hat's (300 Hz
    // to 2.5 kHz, 15 ms), as the closing plates meet along the rim.
    {.low_hz = 250.0, .high_hz = 2000.0, .level = 1.0, .soft_level = 1.0, .rise_seconds = 0.0,
     .decay_seconds = 0.014},
    // What little the plates hiss, under 10 kHz and gone in a few tens of milliseconds.
    {.low_hz = 3000.0, .high_hz = 10000.0, .level = 0.3, .soft_level = 0.4, .rise_seconds = 0.0,
     .decay_seconds = 0.02},
};

// The same hats apart: the top plate rings freely for about a second, bright and hissing.
inline constexpr partial_spread kOpenHatPartials[] = {{.count = 150,
                                                       .lowest_hz = 700.0,
                                                       .highest_hz = 13000.0,
                                                       .level = 0.04,
                                                       .low_decay_seconds = 0.34,
                                                       .high_decay_seconds = 0.19,
                                                       .high_rise_seconds = 0.008,
                                                       .tilt_db_per_octave = -2.0,
                                                       .soft_tilt_db_per_octave = 3.0,
                                                       .layout_seed = 0x68682D6F70656E21ull}};
inline constexpr noise_band kOpenHatBands[] = {
    // The sizzle. A soft stroke keeps 0.7 of the hard one's: with less, the softest sat under
    // 4 kHz in spectral centroid over their first 0.3 s (3.2 kHz), where recorded open hats
    // sit at 7 to 9 kHz; with 0.7 all five lie at 4.6 to 5.2 kHz.
    {.low_hz = 4000.0, .high_hz = 11000.0, .level = 0.5, .soft_level = 0.7, .rise_seconds = 0.008,
     .decay_seconds = 0.2},
    // The loose plates brush each other: a faint band below the partials that lasts as long.
    {.low_hz = 100.0, .high_hz = 1500.0, .level = 0.03, .soft_level = 1.0, .rise_seconds = 0.008,
     .decay_seconds = 0.25},
};

// An 18-inch crash: struck on its edge, its low modes pass their energy up to the high ones
// over the first tens of milliseconds (the top partials' rise), so it swells bright, then
// falls over some three seconds.
inline constexpr partial_spread kCrashPartials[] = {{.count = 180,
                                                     .lowest_hz = 280.0,
                                                     .highest_hz = 15000.0,
                                                     .level = 0.03,
                                                     .low_decay_seconds = 0.65,
                                                     .high_decay_seconds = 0.42,
                                                     .high_rise_seconds = 0.05,
                                                     .tilt_db_per_octave = 0.5,
                                                     .soft_tilt_db_per_octave = 3.0,
                                                     .layout_seed = 0x63726173682D3138ull}};
// The wash in two bands that meet at 8 kHz, the upper dying sooner.
inline constexpr noise_band kCrashBands[] = {
    {.low_hz = 3000.0, .high_hz = 8000.0, .level = 0.25, .soft_level = 0.6, .rise_seconds = 0.03,
     .decay_seconds = 0.45},
    {.low_hz = 8000.0, .high_hz = kOpenTopHz, .level = 0.25, .soft_level = 0.4, .rise_seconds = 0.03,
     .decay_seconds = 0.33},
};

// A 20-inch ride struck on its bow: the stick's clear ping, a few strong partials that ring
// on, over a long wash ten times quieter.
inline constexpr partial_spread kRidePartials[] = {
    // The ping.
    {.count = 7,
     .lowest_hz = 700.0,
     .highest_hz = 3200.0,
     .level = 0.12,
     .low_decay_seconds = 0.6,
     .high_decay_seconds = 0.6,
     .high_rise_seconds = 0.0,
     .tilt_db_per_octave = 0.0,
     .soft_tilt_db_per_octave = 2.0,
     .layout_seed = 0x726964652D70696Eull},
    // The wash.
    {.count = 150,
     .lowest_hz = 350.0,
     .highest_hz = 13000.0,
     .level = 0.012,
     .low_decay_seconds = 0.52,
     .high_decay_seconds = 0.36,
     .high_rise_seconds = 0.02,
     .tilt_db_per_octave = 0.0,
     .soft_tilt_db_per_octave = 3.0,
     .layout_seed = 0x726964652D776173ull},
};
// The sizzle.
inline constexpr noise_band kRideBands[] = {
    {.low_hz = 4000.0, .high_hz = kOpenTopHz, .level = 0.05, .soft_level = 0.4, .rise_seconds = 0.02,
     .decay_seconds = 0.35},
};

inline constexpr std::array<cymbal_row, 5> kCymbalRows = {{
    {.which = drum::hihat_closed,
     .partials = kClosedHatPartials,
     .bands = kClosedHatBands,
     .stick_tick = true,
     .length_seconds = 0.5},
    {.which = drum::hihat_open,
     .partials = kOpenHatPartials,
     .bands = kOpenHatBands,
     .stick_tick = true,
     .length_seconds = 2.5},
    {.which = drum::crash, .partials = kCrashPartials, .bands = kCrashBands, .stick_tick = true, .length_seconds = 4.5},
    {.which = drum::ride, .partials = kRidePartials, .bands = kRideBands, .stick_tick = true, .length_seconds = 4.5},
    // No stick: no tick. Room for the longest stroke to fall under the kit's trim level.
    {.which = drum::hihat_pedal,
     .partials = kPedalHatPartials,
     .bands = kPedalHatBands,
     .stick_tick = false,
     .length_seconds = 0.3},
}};

// The row of a cymbal; throws std::invalid_argument for a drum.
const cymbal_row& cymbal_row_of(drum which);
