// The styled composer: a learned style's grooves and fills, with how each strike is played, as a score.
#pragma once

#include <random>

#include "score/score.h"
#include "score/track_plan.h"

// The score of a run with a learned style: its lines as make_styled_lines draws them, laid onto
// frames at their velocities and offsets, which draw nothing more.
score compose_styled(const track_plan& plan, std::mt19937& cymbal_draws);

struct styled_lines;
// A styled run's lines laid onto frames, each strike as far from its place and its mean as the
// plan's humanize amount says, with the rows it prints; nothing is drawn.
score placed_score(const track_plan& plan, styled_lines&& styled);
