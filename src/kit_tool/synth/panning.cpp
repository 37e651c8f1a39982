// The pan law: the position maps to a quarter turn, cos to the left and sin to the right,
// so the centre sits 3 dB down on each side.
#include "kit_tool/synth/panning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

pan_gains constant_power_pan(double position)
{
    const double angle = (std::clamp(position, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    return {std::cos(angle), std::sin(angle)};
}
