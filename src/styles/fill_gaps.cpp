// How far apart drummers play their fills: of the gaps between one fill and the next in the Groove MIDI
// Dataset's train split (Gillick, Roberts, Engel, Eck and Bamman, ICML 2019; CC BY 4.0), the share of
// each length in measures. Made by scripts/grooves/derive_fill_gaps.py: do not edit by hand.
#include "styles/fill_gaps.h"

namespace {

// 3045 gaps in 364 performances; the last share is of the gaps longer than 16.
constexpr float kShares[kLongestFillGap + 1] = {
    0.1754f, 0.2982f, 0.1153f, 0.1954f, 0.0345f, 0.0388f, 0.0253f, 0.0440f,
    0.0089f, 0.0112f, 0.0020f, 0.0154f, 0.0023f, 0.0053f, 0.0013f, 0.0049f,
    0.0220f,
};

}  // namespace

std::span<const float> fill_gap_shares() { return kShares; }
