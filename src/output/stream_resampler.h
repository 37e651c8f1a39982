// Stereo audio resampled as it streams past, block by block, with libsoxr.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct soxr;

class stream_resampler {
public:
    // From the mix's rate to to_rate; check error() before the first block.
    stream_resampler(int from_rate, int to_rate);
    ~stream_resampler();
    stream_resampler(const stream_resampler&) = delete;
    stream_resampler& operator=(const stream_resampler&) = delete;

    // Takes count interleaved frames (none and nullptr at the end, to flush the filter's
    // last frames out) and returns the frames made so far, interleaved, valid until the next call.
    const std::vector<float>& process(const float* frames, std::size_t count);
    // Why the library refused, or the empty text.
    const std::string& error() const { return error_; }

private:
    soxr* soxr_ = nullptr;
    double ratio_;
    std::vector<float> out_;
    std::string error_;
};
