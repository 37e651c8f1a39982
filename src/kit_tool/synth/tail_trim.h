// Ending a hit: cut where it has died away, with a short fade so the cut never clicks.
#pragma once

#include <cstddef>
#include <vector>

// Keeps the channels up to the last frame where either reaches threshold, plus fade_frames
// over which the end fades to silence, and never more than max_frames (the fade then falls
// on the last fade_frames kept). Both channels must be equally long.
void trim_tail(std::vector<double>& left, std::vector<double>& right, double threshold, std::size_t fade_frames,
               std::size_t max_frames);
