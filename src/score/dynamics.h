// A styled run's dynamics: the lines of velocities and offsets its strikes play at, and how
// far the humanize amount lets each strike stray from its place.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A velocity per slot of a drum line, 1 to 127 where it strikes, 0 at a rest.
using velocity_line = std::vector<std::uint8_t>;

// Frames a strike lies off the grid, per slot of a drum line; negative: ahead of it.
using offset_line = std::vector<std::int16_t>;

// The frames a strike lies off its place once humanized: amount (1 as drawn, 0 none, 2 twice)
// times the offset drawn, rounded to the nearest frame. An amount of 1 keeps the offset as drawn.
inline std::int64_t humanized_offset(int drawn_frames, double amount)
{
    return std::lround(amount * static_cast<double>(drawn_frames));
}

// A strike's velocity once humanized: its place's mean velocity and amount times how far the
// drawn velocity lies from it, rounded. The one place a styled strike's velocity is bounded:
// MIDI's 1 to 127, and no softer than floor, so that no strike falls silent. An amount of 1 keeps
// the velocity as drawn, 0 plays the place's mean.
inline int humanized_velocity(int mean, int drawn, double amount, int floor = 1)
{
    const double v = static_cast<double>(mean) + amount * static_cast<double>(drawn - mean);
    return std::clamp(static_cast<int>(std::lround(v)), std::clamp(floor, 1, 127), 127);
}
