// A styled run's lines: its grooves drawn measure by measure, its fills, and how every strike is played.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "score/dynamics.h"
#include "score/score.h"
#include "score/section_kinds.h"
#include "score/track_plan.h"
#include "styles/groove_generator.h"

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
    // The first slot of each fill, in the track's order: each block's last measure ends in one, and now
    // and then a measure in the course of a block, as the style's drummers break into fills.
    std::vector<std::size_t> fill_starts;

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
//   where the track has not yet drawn its own groove's measure at that place in the phrase, that
//   (next_home), then the measure played (next_measure): each part in part order, the drums' parts
//   from the run's generator and the cymbals' (and whether each hi-hat strike opens) from the
//   cymbals'; then,
//   but in a block's last two measures and after a fill, whether it breaks into a fill (run's
//   generator, with the style's share) and that fill as below, a fill inside a groove; then the
//   block's fill as
//   fill_generator::draw draws it (the family from the run's generator), its hi-hat's open strikes
//   from the cymbals';
// - downbeat by downbeat where the kick strikes, but the closing hit's, whether the crash lands (cymbals');
// - each part's level through the track, in part order (the drums' from the run's generator, the
//   cymbals' from theirs);
// - slot by slot, the kit's drift (run's generator), then each striking drum's velocity and offset
//   in drum order (run's generator), then the hi-hat's, the ride's, the pedal's and the crash's (cymbals').
// A fill's strikes sound at its family's velocities, which build to its end as the style's drummers'
// do; the crash plays at the style's drummers' velocities.
styled_lines make_styled_lines(const track_plan& plan, std::mt19937& cymbal_draws);

// A groove a song's sections play: the densities it is drawn at, and whether it grooves in a
// busier family of the style's than the song's own (a chorus lifts).
struct song_groove {
    groove_densities densities;
    bool busier = false;
};

inline constexpr std::uint16_t kEveryPart = (1u << kGrooveParts) - 1;

// How one measure of a song plays, as a song's composer asks for it.
struct song_measure {
    int groove = 0;                       // the groove it draws from, following on from that groove's last measure
    section_time time = section_time::style;  // what keeps its time
    std::uint16_t parts = kEveryPart;     // the groove parts that play, a bit per part; its fill's too
    bool crash = false;                   // the crash strikes its downbeat
    int fill = 0;                         // a fill ends it, as long as this toms' density makes one; 0: none
    // A count-in's strikes, a bit per slot, on the closed hi-hat (the foot's where no hi-hat plays),
    // in place of a groove; 0: a groove.
    std::uint64_t count = 0;
};

// The lines of a song: measure by measure as asked, each groove's measures variations of a measure
// of its own (drawn, when the groove is first played, following on from the measure played last)
// wherever its sections fall, a fill's kick landing on the next downbeat, and the
// closing hit (kick and crash) one slot past the last measure. The draws: the song's family (the
// run's generator); a busier family's for each groove that asks for one, in turn (one draw of the
// run's generator each); measure by measure its groove's own measure as next_home draws it where it
// has none yet, its measure as next_measure draws it, then
// its fill as fill_generator::draw draws it; then slot by slot how each strike is played, as
// make_styled_lines plays them. The hi-hat's letters draw as there, but an open hi-hat's time and
// a count draw none.
styled_lines make_song_lines(const track_plan& plan, std::span<const song_groove> grooves,
                             std::span<const song_measure> measures, std::mt19937& cymbal_draws);
