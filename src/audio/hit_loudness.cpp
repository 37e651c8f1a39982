// A hit's level: sums of squares in a window of 50 ms slid over it, a frame at a time.
#include "audio/hit_loudness.h"

#include <algorithm>
#include <cmath>

#include "audio/sample.h"
#include "score/track_timing.h"

hit_loudness measure_loudness(const sample& variant)
{
    const std::size_t frames = std::min(variant.left.size(), variant.right.size());
    const float* const left = variant.left.data();
    const float* const right = variant.right.data();
    float peak = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});

    const auto full_window = static_cast<std::size_t>(kFramesPerSecond / 20);
    const std::size_t window = std::min(frames, full_window);
    // With no frames the loops have nothing to add, so the level and the peak are both 0.
    if (window == 0) return {0.0, peak, frames};
    const auto power = [&](std::size_t i) { return double{left[i]} * left[i] + double{right[i]} * right[i]; };
    double sum = 0.0;
    for (std::size_t i = 0; i < window; ++i) sum += power(i);
    double loudest = sum;
    for (std::size_t i = window; i < frames; ++i) {
        // Frame i enters the window as frame i - window leaves it, so the cost per frame stays the
        // same however long the window is.
        sum += power(i) - power(i - window);
        loudest = std::max(loudest, sum);
    }
    // The divisor is the full window's even for a shorter hit: one of half a window at a steady
    // 0.5 in both channels gives sqrt(0.125), about 0.35, not 0.5.
    return {std::sqrt(std::max(loudest, 0.0) / static_cast<double>(2 * full_window)), peak, frames};
}

hit_loudness loudness_of(const sample& variant)
{
    // Only the length is compared, so values changed in place keep the stored loudness.
    if (variant.loudness && variant.loudness->frames == std::min(variant.left.size(), variant.right.size()))
        return *variant.loudness;
    return measure_loudness(variant);
}
