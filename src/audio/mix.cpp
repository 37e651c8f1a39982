// The mixer. Products and partial sums are doubles, added in input order, and only the final
// sum is rounded to float: that order fixes the mix to the bit.
#include "audio/mix.h"

#include <algorithm>

#include "audio/loop_fold.h"
#include "audio/wide_vectors.h"
#include "audio/track_timing.h"

namespace {

// One channel of the mix from the five tracks' blocks of that channel, which stand two
// blocks apart from the first.
inline void mix_channel(const float* first, const double gains[5], std::size_t n, float* out)
{
    const float* const a = first;
    const float* const b = first + 2 * kBlockFrames;
    const float* const c = first + 4 * kBlockFrames;
    const float* const d = first + 6 * kBlockFrames;
    const float* const e = first + 8 * kBlockFrames;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(static_cast<double>(a[i]) * gains[0] + static_cast<double>(b[i]) * gains[1] +
                                    static_cast<double>(c[i]) * gains[2] + static_cast<double>(d[i]) * gains[3] +
                                    static_cast<double>(e[i]) * gains[4]);
}

}  // namespace

mix_record::mix_record() : scratch_(kTrackRoomFloats) {}

bool mix_record::read_block(std::int64_t from, std::size_t n, float* left, float* right)
{
    mix_into(from, n, left, right, scratch_.data());
    return true;
}

DRUMDICE_WIDE_VECTORS
void mix_record::mix_into(std::int64_t from, std::size_t n, float* left, float* right, float* tracks) const
{
    for (int k = 0; k < 5; ++k) {
        float* const track_left = tracks + (2 * k) * kBlockFrames;
        float* const track_right = tracks + (2 * k + 1) * kBlockFrames;
        if (loop_frames > 0)
            render_folded_block(*inputs[k], loop_frames, from, n, track_left, track_right);
        else
            render_block(*inputs[k], from, n, track_left, track_right);
    }
    mix_channel(tracks, kLeftGains, n, left);
    mix_channel(tracks + kBlockFrames, kRightGains, n, right);
}

void mix_samples(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                 const drum_track& floor_tom, const drum_track& snare)
{
    mix.inputs = {&bass, &tom1, &tom2, &floor_tom, &snare};
    mix.loop_frames = 0;
    const std::int64_t frames = timing_from_settings().track_frames;

    // Past the last hit every track holds zeros, and so does the mix; the trim looks back from
    // there, a block at a time, for a frame that is not silent. Negative zero compares equal
    // to zero; not-a-number and tiny values end the trim.
    std::int64_t end = 0;
    for (const drum_track* track : mix.inputs) end = std::max(end, std::min(track->sound_end, frames));
    float left[kBlockFrames];
    float right[kBlockFrames];
    std::int64_t kept = 0;
    while (end > 0 && kept == 0) {
        const std::int64_t from = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(kBlockFrames));
        mix.read_block(from, static_cast<std::size_t>(end - from), left, right);
        for (std::int64_t i = end - from; i > 0; --i)
            if (left[i - 1] != 0.0f || right[i - 1] != 0.0f) {
                kept = from + i;
                break;
            }
        end = from;
    }
    mix.frames = kept;
    mix.header = standard_header(static_cast<int>(kept));
}

void mix_looped(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                const drum_track& floor_tom, const drum_track& snare, std::int64_t loop_frames)
{
    mix.inputs = {&bass, &tom1, &tom2, &floor_tom, &snare};
    mix.loop_frames = loop_frames;
    mix.frames = loop_frames;
    mix.header = standard_header(static_cast<int>(loop_frames));
}
