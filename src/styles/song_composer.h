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
// voices, the crash opening it, its fills (before each section, sized by the change; inside it
// at the ends of its phrases; before the closing hit) and the groove it plays, which a kind that
// returns shares with its last section of the same densities. Draws nothing.
song_request request_song(const track_plan& plan);

// The score of a song: its lines as make_song_lines draws them for request_song, laid onto
// frames, with a mark at each section's first slot and each section's first measures printed.
score compose_song(const track_plan& plan, std::mt19937& cymbal_draws);
