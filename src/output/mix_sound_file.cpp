// The mix's blocks, interleaved and resampled here, encoded into a libsndfile file on a thread of its own.
#include "output/mix_sound_file.h"

#include <algorithm>
#include <memory>

#include "output/encoding_thread.h"
#include "output/stream_resampler.h"
#include "text/printable.h"

// Renders the source block by block into the file and returns the empty text or the first failure.
// One failure text runs through all the steps: each setup step is skipped once it is set, and the
// block loop stops on it. Left and right samples are interleaved, go through the resampler if the
// rates differ, then reach sound_ directly or through the encoder's queue. The encoder must finish
// before sound_ is closed, and sound_ is closed before file_ is finished.
std::string mix_sound_file::save_unplaced(block_source& source, std::int64_t frames, bool loop, bool encode_apart,
                                          const std::vector<cue_point>& cues)
{
    std::string failure = file_.create();
    // The frames reach the file at its rate: resampled here, before the encoder's thread.
    const bool resample = layout_.rate != kMixRate;
    if (failure.empty()) failure = sound_.open(resample);
    if (failure.empty() && loop) failure = sound_.loop_whole(frames);
    if (failure.empty()) failure = sound_.mark_cues(cues);
    std::unique_ptr<stream_resampler> resampler;
    if (failure.empty() && resample) {
        resampler = std::make_unique<stream_resampler>(kMixRate, layout_.rate);
        if (!resampler->error().empty()) failure = resampler_failure(resampler->error());
    }
    if (!failure.empty()) return failure;

    std::unique_ptr<encoding_thread> encoder = encode_apart ? std::make_unique<encoding_thread>(sound_) : nullptr;
    // Hands the frames to the encoder, resampled where the file's rate asks for it; none and
    // nullptr flush the resampler's last frames out.
    const auto encode = [&](const float* made, std::size_t n) -> std::string {
        if (resampler) {
            const std::vector<float>& resampled = resampler->process(made, n);
            if (!resampler->error().empty()) return resampler_failure(resampler->error());
            // This points into the resampler's own result. The encoder copies the frames it is
            // handed, so the next block may reuse the buffer.
            made = resampled.data();
            n = resampled.size() / 2;
        } else if (made == nullptr) {
            return {};
        }
        // A resampler may take in a block and give nothing back yet; no empty piece is queued
        // then.
        if (n == 0) return {};
        return encoder ? encoder->write(made, static_cast<std::int64_t>(n))
                       : sound_.write_at_file_rate(made, static_cast<std::int64_t>(n));
    };
    float left[kBlockFrames];
    float right[kBlockFrames];
    float interleaved[2 * kBlockFrames];
    for (std::int64_t from = 0; failure.empty() && from < frames; from += kBlockFrames) {
        // The last block may be short: with frames at two and a half blocks, the third pass asks
        // for half a block.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, frames - from));
        if (!source.read_block(from, n, left, right)) {
            failure = source.failure();
            // The text must not stay empty here, or the steps below would complete a file that
            // lacks the remaining blocks.
            if (failure.empty()) failure = "cannot make the audio to write to '" + printable(file_.target()) + "'";
            break;
        }
        for (std::size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        // With the encoder, this may report an earlier piece's failure, several blocks late.
        failure = encode(interleaved, n);
    }
    if (failure.empty()) failure = encode(nullptr, 0);
    // Runs after a failure too, since the thread may still be writing to sound_. An error in the
    // last queued pieces shows up only here, and an earlier failure keeps precedence.
    if (encoder) {
        const std::string encoded = encoder->finish();
        if (failure.empty()) failure = encoded;
    }
    if (failure.empty() && !source.blocks_done()) failure = source.failure();
    if (failure.empty()) failure = sound_.close();
    if (failure.empty()) failure = file_.finish();
    return failure;
}

std::string mix_sound_file::resampler_failure(const std::string& why) const
{
    return "cannot resample the audio for '" + printable(file_.target()) + "': " + why;
}
