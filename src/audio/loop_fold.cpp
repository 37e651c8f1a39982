// Folding a track a block at a time: the block at j plus the blocks at j + period, j + 2 x
// period, ..., each rendered on its own, so the memory stays that of a few blocks.
#include "audio/loop_fold.h"

#include <algorithm>

#include "audio/block_source.h"
#include "audio/wide_vectors.h"

DRUMDICE_WIDE_VECTORS
void render_folded_block(const drum_track& track, std::int64_t period, std::int64_t from, std::size_t n, float* left,
                         float* right)
{
    const std::size_t inside =
        from >= period ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), period - from));
    render_block(track, from, inside, left, right);
    std::fill(left + inside, left + n, 0.0f);
    std::fill(right + inside, right + n, 0.0f);

    // Past the end of the last hit the track is silence, and adding zeros changes no value
    // (a track never holds negative zero), so the passes stop there.
    float pass_left[kBlockFrames];
    float pass_right[kBlockFrames];
    const std::int64_t end = std::min(track.frames, track.sound_end);
    for (std::size_t done = 0; done < inside; done += kBlockFrames) {
        const std::size_t count = std::min(kBlockFrames, inside - done);
        for (std::int64_t pass = from + static_cast<std::int64_t>(done) + period; pass < end; pass += period) {
            render_block(track, pass, count, pass_left, pass_right);
            for (std::size_t i = 0; i < count; ++i) left[done + i] += pass_left[i];
            for (std::size_t i = 0; i < count; ++i) right[done + i] += pass_right[i];
        }
    }
}

void choke_open_hit_at_the_loop(drum_track& track, std::int64_t period)
{
    if (track.hits.empty()) return;
    track.next_after_last = std::int64_t{track.hits.front().start_frame} + period;
    track.sound_end = 0;
    for (std::size_t k = 0; k < track.hits.size(); ++k) track.sound_end = std::max(track.sound_end, hit_end(track, k));
}
