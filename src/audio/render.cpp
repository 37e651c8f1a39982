// The renderer. Draw order per strike: the jitter (not for slot 0), then the variant.
#include "audio/render.h"

#include <algorithm>

#include "audio/wide_vectors.h"
#include "audio/track_timing.h"
#include "patterns/random_generator.h"
#include "settings/track_settings.h"

namespace {

// An odd value count leaves left one longer: the shorter channel bounds the hit.
std::int64_t hit_frames(const sample& variant)
{
    return static_cast<std::int64_t>(std::min(variant.left.size(), variant.right.size()));
}

}  // namespace

void render_sample(drum_track& track, const pattern& line, const sample& variant1, const sample& variant2,
                   const sample& variant3, const sample& variant4, const sample& variant5, double swing_percent)
{
    const track_timing timing = timing_from_settings();
    const std::int64_t swing_delay = swing_delay_frames(swing_percent, timing.frames_per_slot);
    track.header = standard_header(timing.track_frames);
    track.frames = timing.track_frames;
    track.variants = {&variant1, &variant2, &variant3, &variant4, &variant5};
    track.hits.clear();
    track.longest_hit = 0;
    track.sound_end = 0;
    for (const sample* variant : track.variants) track.longest_hit = std::max(track.longest_hit, hit_frames(*variant));

    const std::int64_t slots = std::min<std::int64_t>(track_length, static_cast<std::int64_t>(line.size()));
    for (std::int64_t i = 0; i < slots; ++i) {
        if (line[i] == kRest) continue;
        const std::int64_t nominal_start = i * timing.frames_per_slot + (i % 2 == 1 ? swing_delay : 0);
        std::int64_t start = 0;
        if (nominal_start != 0) {
            const int k = run_rand() % 100;
            start = static_cast<std::int64_t>((k / 100.0) * timing.jitter_range - timing.jitter_range / 2.0 +
                                              static_cast<double>(nominal_start));
        }
        const int variant = run_rand() % 5;
        if (start < 0 || start >= track.frames) continue;
        track.hits.push_back({static_cast<std::int32_t>(start), variant});
        const std::int64_t end = std::min(track.frames, start + hit_frames(*track.variants[variant]));
        track.sound_end = std::max(track.sound_end, end);
    }
}

DRUMDICE_WIDE_VECTORS
void render_block(const drum_track& track, std::int64_t from, std::size_t n, float* left, float* right)
{
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    const std::int64_t to = std::min(from + static_cast<std::int64_t>(n), track.frames);
    if (from >= to) return;

    // Only a hit that starts less than the longest variant before the block can reach it.
    const auto first = std::lower_bound(track.hits.begin(), track.hits.end(), from - track.longest_hit + 1,
                                        [](const hit& h, std::int64_t frame) { return h.start_frame < frame; });
    for (auto h = first; h != track.hits.end() && h->start_frame < to; ++h) {
        const sample& variant = *track.variants[static_cast<std::size_t>(h->variant)];
        const std::int64_t begin = std::max<std::int64_t>(from, h->start_frame);
        const std::int64_t end = std::min(to, h->start_frame + hit_frames(variant));
        if (begin >= end) continue;
        const float* const in_left = variant.left.data() + (begin - h->start_frame);
        const float* const in_right = variant.right.data() + (begin - h->start_frame);
        float* const out_left = left + (begin - from);
        float* const out_right = right + (begin - from);
        const auto count = static_cast<std::size_t>(end - begin);
        for (std::size_t j = 0; j < count; ++j) out_left[j] += in_left[j];
        for (std::size_t j = 0; j < count; ++j) out_right[j] += in_right[j];
    }
}
