// The random composer: the drums' patterns thinned at random, the cymbals' beside them, laid
// out into drum lines and onto frames as a score.
#pragma once

#include <random>

#include "score/score.h"
#include "score/track_plan.h"

// The score of a run without a learned style. The draws, each generator's in its own order:
// the drums' patterns (the run's generator), then the time-keeper's (the cymbals'); then each
// drum's jitter and variant strike by strike, bass drum, tom 1, tom 2, snare, floor tom (the
// run's generator: the snare before the floor tom), then the time-keeper's and the crash's
// (the cymbals').
score compose_random(const track_plan& plan, std::mt19937& cymbal_draws);
