// The streamed resampler: libsoxr at its high quality setting (20-bit precision, linear phase),
// as the kit tool resamples recordings. Its output is aligned with its input: the library
// holds back its filter's delay itself and gives the last frames out when flushed.
#include "output/stream_resampler.h"

#include <cmath>
#include <soxr.h>

stream_resampler::stream_resampler(int from_rate, int to_rate)
    : ratio_(static_cast<double>(to_rate) / static_cast<double>(from_rate))
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(from_rate, to_rate, 2, &error, &io, &quality, nullptr);
    if (error != nullptr) {
        error_ = error;
        soxr_ = nullptr;
    }
}

stream_resampler::~stream_resampler()
{
    if (soxr_ != nullptr) soxr_delete(soxr_);
}

const std::vector<float>& stream_resampler::process(const float* frames, std::size_t count)
{
    out_.clear();
    if (soxr_ == nullptr) return out_;
    // Room for what count frames make, and a block more for what the filter still held.
    const std::size_t room = static_cast<std::size_t>(std::ceil(static_cast<double>(count) * ratio_)) + 4096;
    std::size_t made_total = 0;
    std::size_t taken_total = 0;
    for (;;) {
        out_.resize(2 * (made_total + room));
        std::size_t taken = 0;
        std::size_t made = 0;
        const float* const in = frames == nullptr ? nullptr : frames + 2 * taken_total;
        const soxr_error_t error =
            soxr_process(soxr_, in, count - taken_total, &taken, out_.data() + 2 * made_total, room, &made);
        if (error != nullptr) {
            error_ = error;
            made_total = 0;
            break;
        }
        taken_total += taken;
        made_total += made;
        // A flush gives its frames in as many calls as they need; input is all taken at once
        // unless the output ran out of room.
        if (frames == nullptr ? made == 0 : (taken_total == count && made < room)) break;
    }
    out_.resize(2 * made_total);
    return out_;
}
