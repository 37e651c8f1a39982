// The renderer. Draw order per strike: the jitter (not for slot 0), then the variant.
#include "audio/render.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "audio/track_timing.h"
#include "settings/track_settings.h"

namespace {

// Adds source[0, count) onto target[start, start + count).
void add_into(channel& target, std::size_t start, const channel& source, std::size_t count)
{
    float* const out = target.data() + start;
    const float* const in = source.data();
    for (std::size_t j = 0; j < count; ++j) out[j] += in[j];
}

}  // namespace

void render_sample(sample& track, const pattern& line, const sample& variant1, const sample& variant2,
                   const sample& variant3, const sample& variant4, const sample& variant5)
{
    const track_timing timing = timing_from_settings();
    const sample* const variants[5] = {&variant1, &variant2, &variant3, &variant4, &variant5};

    track.header = standard_header(timing.track_frames);
    track.left.resize(static_cast<std::size_t>(timing.track_frames));
    track.right.resize(static_cast<std::size_t>(timing.track_frames));
    const std::int64_t frames = timing.track_frames;

    const std::int64_t slots = std::min<std::int64_t>(track_length, static_cast<std::int64_t>(line.size()));
    for (std::int64_t i = 0; i < slots; ++i) {
        if (line[i] == kRest) continue;
        const std::int64_t nominal_start = i * timing.frames_per_slot;
        std::int64_t start = 0;
        if (nominal_start != 0) {
            const int k = std::rand() % 100;
            start = static_cast<std::int64_t>((k / 100.0) * timing.jitter_range - timing.jitter_range / 2.0 +
                                              static_cast<double>(nominal_start));
        }
        const sample& variant = *variants[std::rand() % 5];
        if (start < 0 || start >= frames) continue;
        // An odd value count leaves left one longer: the shorter channel bounds the hit.
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(std::min(variant.left.size(), variant.right.size())), frames - start));
        add_into(track.left, static_cast<std::size_t>(start), variant.left, count);
        add_into(track.right, static_cast<std::size_t>(start), variant.right, count);
    }
}
