// The renderer. Draw order per strike: the jitter (not for slot 0), then the variant.
#include "audio/render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/wide_vectors.h"
#include "score/track_timing.h"
#include "score/random_generator.h"
#include "settings/track_settings.h"

namespace {

// An odd value count leaves left one longer: the shorter channel bounds the hit.
std::int64_t hit_frames(const sample& variant)
{
    return static_cast<std::int64_t>(std::min(variant.left.size(), variant.right.size()));
}

// Ranks each group of five variants by level (the RMS of both channels over its loudest 50 ms,
// which hold its hit wherever in the file the hit starts) and sets the gains that bring each to the
// loudest's level, but never a strike's peak past the loudest's peak: a variant whose level
// is low for its peak (a hit with a long quiet tail before or after it) is not lifted past
// what the drum plays at its loudest. A silent variant keeps its gain of 1. The gains are
// finite: a level of 1e-40 gives no infinity.
void rank_layers(drum_track& track)
{
    for (int group = 0; group < 2; ++group) {
        std::array<double, kOpenVariants> level{};
        std::array<double, kOpenVariants> peak{};
        for (int k = 0; k < kOpenVariants; ++k) {
            const sample* v = track.variants[static_cast<std::size_t>(group * kOpenVariants + k)];
            if (v == nullptr) continue;
            const hit_loudness loudness = loudness_of(*v);
            level[static_cast<std::size_t>(k)] = loudness.level;
            peak[static_cast<std::size_t>(k)] = loudness.peak;
        }
        std::array<int, kOpenVariants> order{0, 1, 2, 3, 4};
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return level[static_cast<std::size_t>(a)] < level[static_cast<std::size_t>(b)];
        });
        const double loudest = level[static_cast<std::size_t>(order.back())];
        const double loudest_peak = peak[static_cast<std::size_t>(order.back())];
        for (int k = 0; k < kOpenVariants; ++k) {
            const auto at = static_cast<std::size_t>(group * kOpenVariants + k);
            track.layers[at] = group * kOpenVariants + order[static_cast<std::size_t>(k)];
            const double own = level[static_cast<std::size_t>(k)];
            const double own_peak = peak[static_cast<std::size_t>(k)];
            if (!(own > 0.0) || !(own_peak > 0.0)) {
                track.makeup[at] = 1.0f;
                continue;
            }
            const double gain = std::min(loudest / own, loudest_peak / own_peak);
            track.makeup[at] = static_cast<float>(std::min(gain, double{std::numeric_limits<float>::max()}));
        }
    }
}

}  // namespace

float velocity_gain(int velocity)
{
    return static_cast<float>(std::pow(std::clamp(velocity, 0, 127) / 127.0, kVelocityExponent));
}

void bind_track(drum_track& track, strike_line strikes, const std::array<const sample*, 2 * kOpenVariants>& variants,
                std::int64_t frames)
{
    track.variants = variants;
    track.header = standard_header(frames);
    track.frames = frames;
    track.longest_hit = 0;
    track.sound_end = 0;
    track.next_after_last = -1;
    for (const sample* variant : track.variants)
        if (variant != nullptr) track.longest_hit = std::max(track.longest_hit, hit_frames(*variant));
    track.hits = std::move(strikes);
    // Levels are measured only where a strike has a velocity: a style's lines.
    if (std::any_of(track.hits.begin(), track.hits.end(), [](const hit& h) { return h.velocity != 0; })) {
        rank_layers(track);
        for (hit& h : track.hits)
            if (h.velocity != 0) h.variant = static_cast<std::int16_t>(track.layers[static_cast<std::size_t>(h.variant)]);
    }
    for (std::size_t k = 0; k < track.hits.size(); ++k)
        track.sound_end = std::max(track.sound_end, hit_end(track, k));
}

std::int64_t hit_end(const drum_track& track, std::size_t k)
{
    const hit& h = track.hits[k];
    std::int64_t end = std::min(track.frames, h.start_frame + hit_frames(*track.variants[static_cast<std::size_t>(h.variant)]));
    const std::int64_t next = k + 1 < track.hits.size() ? std::int64_t{track.hits[k + 1].start_frame} : track.next_after_last;
    if (h.variant >= kOpenVariants && next >= 0) end = std::min(end, next + kChokeFadeFrames);
    return end;
}

void render_sample(drum_track& track, const pattern& line, const sample& variant1, const sample& variant2,
                   const sample& variant3, const sample& variant4, const sample& variant5, double swing_percent,
                   const strike_dynamics& dynamics)
{
    const track_timing timing = timing_from_settings();
    strike_line strikes = place_strikes(line, timing, Slots_per_quarter, swing_percent, dynamics, track_length,
                                        [] { return static_cast<unsigned>(run_rand()); });
    bind_track(track, std::move(strikes), {&variant1, &variant2, &variant3, &variant4, &variant5}, timing.track_frames);
}

void render_cymbal(drum_track& track, const pattern& line, const std::array<const sample*, 5>& variants,
                   const std::array<const sample*, 5>& open_variants, std::mt19937& draws, double swing_percent,
                   const strike_dynamics& dynamics)
{
    std::array<const sample*, 2 * kOpenVariants> all{};
    for (int k = 0; k < kOpenVariants; ++k) {
        all[static_cast<std::size_t>(k)] = variants[static_cast<std::size_t>(k)];
        all[static_cast<std::size_t>(kOpenVariants + k)] = open_variants[static_cast<std::size_t>(k)];
    }
    const track_timing timing = timing_from_settings();
    strike_line strikes = place_strikes(line, timing, Slots_per_quarter, swing_percent, dynamics, track_length,
                                        [&draws] { return static_cast<std::uint32_t>(draws()); });
    bind_track(track, std::move(strikes), all, timing.track_frames);
}

namespace {

// Puts value(j) into out[j] for j in [from, to): added where out already holds the sum of
// earlier hits (j below written), and added to zero where nothing was put yet, which saves
// clearing the block first. 0.0f + v is what adding v to a cleared frame gives, a negative
// zero becoming positive, so the sums are the same to the bit.
template <class Value>
inline void put_frames(float* out, std::size_t from, std::size_t to, std::size_t written, Value value)
{
    const std::size_t split = std::clamp(written, from, to);
    for (std::size_t j = from; j < split; ++j) out[j] += value(j);
    for (std::size_t j = split; j < to; ++j) out[j] = 0.0f + value(j);
}

}  // namespace

DRUMDICE_WIDE_VECTORS
void render_block(const drum_track& track, std::int64_t from, std::size_t n, float* left, float* right)
{
    // Frames [0, written) of the block hold the sum of the hits put so far; the hits come in
    // order of their first frame in the block, so the frames past it have had none.
    std::size_t written = 0;
    const std::int64_t to = std::min(from + static_cast<std::int64_t>(n), track.frames);
    // Only a hit that starts less than the longest variant before the block can reach it.
    const auto first = from >= to ? track.hits.end()
                                  : std::lower_bound(track.hits.begin(), track.hits.end(), from - track.longest_hit + 1,
                                                     [](const hit& h, std::int64_t frame) { return h.start_frame < frame; });
    for (auto h = first; h != track.hits.end() && h->start_frame < to; ++h) {
        const sample& variant = *track.variants[static_cast<std::size_t>(h->variant)];
        const std::int64_t begin = std::max<std::int64_t>(from, h->start_frame);
        const std::int64_t end = std::min(to, h->start_frame + hit_frames(variant));
        if (begin >= end) continue;
        const float* const in_left = variant.left.data() + (begin - h->start_frame);
        const float* const in_right = variant.right.data() + (begin - h->start_frame);
        const auto at = static_cast<std::size_t>(begin - from);
        if (at > written) {
            std::fill(left + written, left + at, 0.0f);
            std::fill(right + written, right + at, 0.0f);
            written = at;
        }
        float* const out_left = left + at;
        float* const out_right = right + at;
        const std::size_t done = written - at;  // of this hit's frames, those that earlier hits reached
        auto count = static_cast<std::size_t>(end - begin);
        std::int64_t choke = end;  // where the next hit closes an open hit
        const std::int64_t next = h + 1 != track.hits.end() ? std::int64_t{(h + 1)->start_frame} : track.next_after_last;
        if (h->variant >= kOpenVariants && next >= 0) choke = std::clamp<std::int64_t>(next, begin, end);
        const auto full = static_cast<std::size_t>(choke - begin);
        // A hit without a velocity plays as recorded; its values go in unmultiplied.
        const float level =
            h->velocity == 0 ? 1.0f : velocity_gain(h->velocity) * track.makeup[static_cast<std::size_t>(h->variant)];
        if (h->velocity == 0) {
            put_frames(out_left, 0, full, done, [&](std::size_t j) { return in_left[j]; });
            put_frames(out_right, 0, full, done, [&](std::size_t j) { return in_right[j]; });
        } else {
            put_frames(out_left, 0, full, done, [&](std::size_t j) { return in_left[j] * level; });
            put_frames(out_right, 0, full, done, [&](std::size_t j) { return in_right[j] * level; });
        }
        if (full != count) {
            // Frame f after the choke keeps (kChokeFadeFrames - f) / kChokeFadeFrames of its value.
            const std::int64_t fade_end = next + kChokeFadeFrames;
            count = static_cast<std::size_t>(std::clamp<std::int64_t>(
                fade_end - begin, static_cast<std::int64_t>(full), static_cast<std::int64_t>(count)));
            const auto gain = [&](std::size_t j) {
                return static_cast<float>(fade_end - (begin + static_cast<std::int64_t>(j))) /
                       static_cast<float>(kChokeFadeFrames) * level;
            };
            put_frames(out_left, full, count, done, [&](std::size_t j) { return in_left[j] * gain(j); });
            put_frames(out_right, full, count, done, [&](std::size_t j) { return in_right[j] * gain(j); });
        }
        written = std::max(written, at + count);
    }
    std::fill(left + written, left + n, 0.0f);
    std::fill(right + written, right + n, 0.0f);
}
