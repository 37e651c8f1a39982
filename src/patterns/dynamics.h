// A styled run's dynamics: the lines of velocities and offsets its strikes play at, and the
// fills' rise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/meter.h"

// A velocity per slot of a drum line, 1 to 127 where it strikes, 0 at a rest.
using velocity_line = std::vector<std::uint8_t>;

// Frames a strike lies off the grid, per slot of a drum line; negative: ahead of it.
using offset_line = std::vector<std::int16_t>;

// How a line's strikes are played.
struct line_dynamics {
    velocity_line velocities;
    offset_line offsets;
};

// A fill's strikes rise from kFillFirstVelocity on its first slot to 127 on its last, less a
// spread of up to kFillSpread.
inline constexpr int kFillFirstVelocity = 80;
inline constexpr int kFillSpread = 6;

// Where slot i of a drum line lies: in a fill (and its place there), or in a phrase.
struct line_place {
    bool fill;
    std::size_t index;  // the slot within its phrase or fill
    std::size_t length; // the slots of a phrase or fill
};
line_place place_in_line(std::size_t slot, const meter& measure);

// A fill strike's velocity before the spread: the rise from kFillFirstVelocity to 127.
int fill_velocity(std::size_t index, std::size_t length);
