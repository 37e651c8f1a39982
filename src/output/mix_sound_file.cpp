// The mix's blocks, interleaved, into a libsndfile file.
#include "output/mix_sound_file.h"

#include <algorithm>

std::string mix_sound_file::save_unplaced(block_source& source, std::int64_t frames, bool loop,
                                          const std::vector<cue_point>& cues)
{
    std::string failure = file_.create();
    if (failure.empty()) failure = sound_.open();
    if (failure.empty() && loop) failure = sound_.loop_whole(frames);
    if (failure.empty()) failure = sound_.mark_cues(cues);
    float left[kBlockFrames];
    float right[kBlockFrames];
    float interleaved[2 * kBlockFrames];
    for (std::int64_t from = 0; failure.empty() && from < frames; from += kBlockFrames) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, frames - from));
        if (!source.read_block(from, n, left, right)) return source.failure();
        for (std::size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        failure = sound_.write(interleaved, static_cast<std::int64_t>(n));
    }
    if (failure.empty() && !source.blocks_done()) failure = source.failure();
    if (failure.empty()) failure = sound_.close();
    if (failure.empty()) failure = file_.finish();
    return failure;
}
