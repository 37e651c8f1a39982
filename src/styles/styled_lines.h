// A styled run's lines: its grooves drawn measure by measure, its fills, and how every strike is played.
#pragma once

#include <array>
#include <random>
#include <vector>

#include "score/dynamics.h"
#include "score/score.h"
#include "score/track_plan.h"

inline constexpr char kPedalLetter = 'P';
inline constexpr char kRideLetter = 'R';

// A line of track_length slots and how its strikes are played: a velocity and a frame offset per
// slot as drawn, and the mean velocity of the strike's place (its part and sixteenth, the fill's or
// the crash's), rounded, which the drawn velocity strays from; and the quietest it may sound at, the
// style's drummers' floor for its part (for a crash or a landing kick, their downbeat crashes').
struct styled_line {
    pattern strikes;
    velocity_line velocities;
    offset_line offsets;
    velocity_line means;
    velocity_line floors;
};

struct styled_lines {
    // What is printed: the drums' rows, then those of the cymbals the plan plays that keep time and
    // the foot's; each the groove's first phrase and the first block's last phrase as it plays (its
    // fill at the end), a character per sixteenth.
    std::vector<printed_row> rows;
    // Every voice's line, in the voice table's order; the cymbals' are silent where the run does not
    // play them, and a part whose cymbal is not played plays on the other: the ride's strikes on the
    // hi-hat, closed. Each line has track_length slots, and one more for the closing hit where the
    // track has one.
    std::array<styled_line, kVoices> lines;
    // The slots each fill takes at the end of its block (fill_slots; none where the style has no fills).
    std::size_t fill_slots = 0;

    const styled_line& of(voice which) const { return lines[static_cast<std::size_t>(which)]; }
};

// The lines of a styled run as its plan has them: the plan's style, its meter (in sixteenths), its
// answers, and with cymbals the hi-hat and the ride where its voices play them. Each block plays its
// phrases, the last (the fill block's) too, and the fill takes the last slots of its last measure;
// the kick lands on the downbeat after each fill (where a fill or the kick's density lays one). With
// cymbals the crash strikes on downbeats where the kick does, after a fill and elsewhere as often as
// the style's drummers crash there, and on the closing hit. Unless the plan loops, the track ends on one more slot, the
// downbeat after the last fill: the kick, and the crash with cymbals; in a loop the last fill leads
// into the first slot. A track whose every density is 0 plays nothing, no crash either. Offsets are
// in frames at the plan's sample rate.
// The draws, the run's generator's and the cymbals' each in their own order:
// - the groove's family (run's generator);
// - block by block: measure by measure, the busyness's drift (three of the run's generator), then
//   each part in part order, the drums' parts from the run's generator and the cymbals' (and the
//   hi-hat's open strikes where the measure before did not strike there) from the cymbals'; then
//   the block's fill as fill_generator::draw draws it (the family from the run's generator), its
//   hi-hat's open strikes from the cymbals';
// - downbeat by downbeat where the kick strikes, but the closing hit's, whether the crash lands (cymbals');
// - each part's level through the track, in part order (the drums' from the run's generator, the
//   cymbals' from theirs);
// - slot by slot, the kit's drift (run's generator), then each striking drum's velocity and offset
//   in drum order (run's generator), then the hi-hat's, the ride's, the pedal's and the crash's (cymbals').
// A fill's strikes sound at its family's velocities, which build to its end as the style's drummers'
// do; the crash plays at the style's drummers' velocities.
styled_lines make_styled_lines(const track_plan& plan, std::mt19937& cymbal_draws);
