// The song composer: a form's sections as measures of a learned style, each kind played as its
// row of the section kinds' table says, with the sections marked in the score.
#pragma once

#include <random>
#include <vector>

#include "score/score.h"
#include "score/track_plan.h"
#include "styles/styled_lines.h"

// What the styled generator is asked for a form: its grooves and each measure.
struct song_request {
    std::vector<song_groove> grooves;
    std::vector<song_measure> measures;
};

// The form's measures at the plan's answers, which are the song's baseline: each section's
// densities (the answers, its kind's offsets and its own, held from 0 to 100), its time, its
// voices, the crash opening it, its fills and the groove it plays, which a kind that returns
// shares with its last section of the same densities. A fill ends each section, into the next
// (sized by the change) or into the closing hit; inside a section the fills fall as far apart as
// drummers' do (fill_gap_shares, a gap of one measure left out): section by section, one draw a
// gap until a gap reaches its last measure.
song_request request_song(const track_plan& plan, const groove_draw& draw);

// The score of a song: request_song's draws, then its lines as make_song_lines draws them, all
// from the run's generator but the cymbals', laid onto
// frames, with a mark at each section's first slot and each section's first measures printed.
score compose_song(const track_plan& plan, std::mt19937& cymbal_draws);
