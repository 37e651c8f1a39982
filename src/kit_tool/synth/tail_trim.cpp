// The trim. The fade is a raised cosine, whose smooth start and end add no edge of their own.
#include "kit_tool/synth/tail_trim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void trim_tail(std::vector<double>& left, std::vector<double>& right, double threshold, std::size_t fade_frames,
               std::size_t max_frames)
{
    std::size_t heard = left.size();
    while (heard > 0 && std::fabs(left[heard - 1]) < threshold && std::fabs(right[heard - 1]) < threshold) --heard;
    const std::size_t end = std::min({heard + fade_frames, left.size(), max_frames});
    left.resize(end);
    right.resize(end);

    const std::size_t fade = std::min(fade_frames, end);
    for (std::size_t i = 0; i < fade; ++i) {
        // From just under 1 down to exactly 0 on the last frame kept.
        const double x = static_cast<double>(i + 1) / static_cast<double>(fade);
        const double gain = 0.5 * (1.0 + std::cos(std::numbers::pi * x));
        left[end - fade + i] *= gain;
        right[end - fade + i] *= gain;
    }
}
