// A styled run's lines: its grooves drawn measure by measure, its fills, and how every strike is played.
#pragma once

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "patterns/drum_patterns.h"
#include "score/dynamics.h"
#include "score/track_plan.h"

inline constexpr char kPedalLetter = 'P';
inline constexpr char kRideLetter = 'R';

// Which cymbals a styled run plays: none without --cymbals; else the crash and the pedal hi-hat,
// the hi-hat but under --ride, and the ride under --ride or where the kit has its files. The run
// lists them among its plan's voices; a part whose cymbal is not played plays on the other: the
// ride's strikes on the hi-hat, closed.
struct styled_cymbals {
    bool on = false;
    bool hat = false;
    bool ride = false;
};

// A line of track_length slots and how its strikes are played: a velocity and a frame offset per slot.
struct styled_line {
    pattern strikes;
    velocity_line velocities;
    offset_line offsets;
};

struct styled_lines {
    // What is printed: the groove's first phrase and the first block's last phrase as it plays (its
    // fill at the end), a character per sixteenth; the cymbals' rows in the order hi-hat, ride, pedal
    // hi-hat (those the run plays).
    phrase_and_fill printed;
    std::vector<std::pair<pattern, pattern>> printed_cymbals;
    // The drums in drum order; with cymbals, the hi-hat, the ride, the pedal hi-hat and the crash
    // (empty where the run does not play them). Each line has track_length slots, and one more for
    // the closing hit where the track has one.
    std::array<styled_line, 5> drums;
    styled_line hat, ride, pedal, crash;
    // The slots each fill takes at the end of its block (fill_slots; none where the style has no fills).
    std::size_t fill_slots = 0;
};

// The lines of a styled run as its plan has them: the plan's style, its meter (in sixteenths), its
// answers, and with cymbals the hi-hat and the ride where its voices play them. Each block plays its
// phrases, the last (the fill block's) too, and the fill takes the last slots of its last measure;
// the kick strikes under the crash on the downbeat after each fill. Unless the plan loops, the track
// ends on one more slot, the downbeat after the last fill: the kick, and the crash with cymbals; in
// a loop the last fill leads into the first slot. Offsets are in frames at the plan's sample rate.
// The draws, the run's generator's and the cymbals' each in their own order:
// - the groove's family (run's generator);
// - block by block: measure by measure, each part in part order, the drums' parts from the run's
//   generator and the cymbals' (and the hi-hat's open strikes) from the cymbals'; then the block's
//   fill as fill_generator::draw draws it (the family from the run's generator), its hi-hat's open
//   strikes from the cymbals';
// - slot by slot, the kit's drift (run's generator), then each striking drum's velocity and offset
//   in drum order (run's generator), then the hi-hat's, the ride's, the pedal's and the crash's (cymbals').
// A fill's strikes sound at its family's velocities, which build to its end as the style's drummers'
// do; the crash plays at the style's drummers' velocities.
styled_lines make_styled_lines(const track_plan& plan, std::mt19937& cymbal_draws);
