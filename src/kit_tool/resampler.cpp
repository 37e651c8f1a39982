// The resampler: one pass at the library's high quality setting (20-bit precision, linear
// phase), flushed to the end, so that the input's last frames come out too.
#include "kit_tool/resampler.h"

#include <cmath>
#include <soxr.h>
#include <string>

#include "kit_tool/kit_error.h"

void resample_stereo(std::vector<float>& left, std::vector<float>& right, int from_rate, int to_rate)
{
    if (from_rate == to_rate) return;
    const std::size_t in_frames = left.size();
    std::vector<float> interleaved(in_frames * 2);
    for (std::size_t i = 0; i < in_frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    const std::size_t out_capacity =
        static_cast<std::size_t>(std::ceil(static_cast<double>(in_frames) * to_rate / from_rate)) + 1;
    std::vector<float> out(out_capacity * 2);

    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t error = soxr_oneshot(from_rate, to_rate, 2, interleaved.data(), in_frames, &used, out.data(),
                                            out_capacity, &made, &io, &quality, nullptr);
    if (error != nullptr) throw kit_error(std::string("the resampler refused the recording (") + error + ")");

    left.resize(made);
    right.resize(made);
    for (std::size_t i = 0; i < made; ++i) {
        left[i] = out[2 * i];
        right[i] = out[2 * i + 1];
    }
}
