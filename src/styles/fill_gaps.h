// How far apart drummers play their fills, learned from human drumming.
#pragma once

#include <span>

// Gaps are counted up to this many measures; longer ones together.
inline constexpr int kLongestFillGap = 16;

// The share of the gaps between one fill and the next that are 1, 2, ..., kLongestFillGap
// measures long, then of those longer.
std::span<const float> fill_gap_shares();
