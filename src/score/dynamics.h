// A styled run's dynamics: the lines of velocities and offsets its strikes play at.
#pragma once

#include <cstdint>
#include <vector>

// A velocity per slot of a drum line, 1 to 127 where it strikes, 0 at a rest.
using velocity_line = std::vector<std::uint8_t>;

// Frames a strike lies off the grid, per slot of a drum line; negative: ahead of it.
using offset_line = std::vector<std::int16_t>;
