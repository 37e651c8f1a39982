// The mixer. Products and partial sums are doubles, added in input order, and only the final
// sum is rounded to float: that order fixes the mix to the bit.
#include "audio/mix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/track_timing.h"

namespace {

// Per input: left gain, right gain. The snare leans right.
constexpr double kLeftGains[5] = {0.6, 0.4, 0.4, 0.4, 0.2};
constexpr double kRightGains[5] = {0.6, 0.4, 0.4, 0.4, 0.3};

// A block of the mix: 16 KiB, small enough to stay in the first-level cache.
constexpr std::size_t kBlockFrames = 4096;

bool all_zero_bits(const float* values, std::size_t n)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t value_bits;
        std::memcpy(&value_bits, values + i, sizeof value_bits);
        bits |= value_bits;
    }
    return bits == 0;
}

void mix_channel(channel& out, const channel* const inputs[5], const double gains[5])
{
    const std::size_t frames = out.size();
    std::size_t common = frames;
    for (int k = 0; k < 5; ++k) common = std::min(common, inputs[k]->size());

    const float* const a = inputs[0]->data();
    const float* const b = inputs[1]->data();
    const float* const c = inputs[2]->data();
    const float* const d = inputs[3]->data();
    const float* const e = inputs[4]->data();
    float* const o = out.data();
    float block[kBlockFrames];
    for (std::size_t from = 0; from < common; from += kBlockFrames) {
        const std::size_t n = std::min(kBlockFrames, common - from);
        for (std::size_t j = 0, i = from; j < n; ++j, ++i) {
            block[j] = static_cast<float>(static_cast<double>(a[i]) * gains[0] + static_cast<double>(b[i]) * gains[1] +
                                          static_cast<double>(c[i]) * gains[2] + static_cast<double>(d[i]) * gains[3] +
                                          static_cast<double>(e[i]) * gains[4]);
        }
        // Storing silence over silence would only touch pages that no hit reaches.
        if (!all_zero_bits(block, n) || !all_zero_bits(o + from, n)) std::memcpy(o + from, block, n * sizeof(float));
    }
    // Past the end of a short input only the inputs that still hold values count.
    for (std::size_t i = common; i < frames; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 5; ++k)
            if (i < inputs[k]->size()) sum += static_cast<double>((*inputs[k])[i]) * gains[k];
        o[i] = static_cast<float>(sum);
    }
}

}  // namespace

void mix_samples(sample& mix, const sample& bass, const sample& tom1, const sample& tom2, const sample& floor_tom,
                 const sample& snare)
{
    const std::size_t frames = static_cast<std::size_t>(timing_from_settings().track_frames);
    mix.left.resize(frames);
    mix.right.resize(frames);

    const channel* const lefts[5] = {&bass.left, &tom1.left, &tom2.left, &floor_tom.left, &snare.left};
    const channel* const rights[5] = {&bass.right, &tom1.right, &tom2.right, &floor_tom.right,
                                                 &snare.right};
    mix_channel(mix.left, lefts, kLeftGains);
    mix_channel(mix.right, rights, kRightGains);

    // Negative zero compares equal to zero; NaN and tiny values end the trim.
    std::size_t kept = frames;
    while (kept > 0 && mix.left[kept - 1] == 0.0f && mix.right[kept - 1] == 0.0f) --kept;
    mix.left.resize(kept);
    mix.right.resize(kept);
    mix.header = standard_header(static_cast<int>(kept));
}
