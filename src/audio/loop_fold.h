// A drum track folded onto the loop's length, so that what rings past the end plays over the start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/render.h"

// Frames [from, from + n) of the track folded onto period frames: frame j is the float sum of
// the track's frames j, j + period, j + 2 x period, ..., added in that order, over every frame
// the track has, its tail included. Silence at and past period.
void render_folded_block(const drum_track& track, std::int64_t period, std::int64_t from, std::size_t n, float* left,
                         float* right);

// Makes the track's last hit, when it is open, choked where the first hit strikes again one
// period later, as it is when the loop plays over and over; the hit's fade still folds onto
// the loop's start. Call before folding.
void choke_open_hit_at_the_loop(drum_track& track, std::int64_t period);
