// Musical pitch offsets as frequency ratios.
#pragma once

#include <cmath>

// 100 cents make a semitone, 1200 an octave.
inline double cents_to_ratio(double cents) { return std::exp2(cents / 1200.0); }
