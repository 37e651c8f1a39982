// A sample record read a block at a time, for writing a held record as a WAV file.
#pragma once

#include <algorithm>

#include "audio/block_source.h"
#include "audio/sample.h"

// Frames past the end of either channel read as silence in both.
class sample_source : public block_source {
public:
    explicit sample_source(const sample& record) : record_(record) {}
    const std::string& header_text() const override { return record_.header; }
    bool read_block(std::int64_t from, std::size_t n, float* left, float* right) override
    {
        const auto size = static_cast<std::int64_t>(std::min(record_.left.size(), record_.right.size()));
        const std::int64_t held = std::clamp<std::int64_t>(size - from, 0, static_cast<std::int64_t>(n));
        copy_channel(record_.left, from, held, n, left);
        copy_channel(record_.right, from, held, n, right);
        return true;
    }

private:
    static void copy_channel(const channel& values, std::int64_t from, std::int64_t held, std::size_t n, float* out)
    {
        if (held > 0) std::copy_n(values.data() + from, held, out);
        std::fill(out + held, out + n, 0.0f);
    }

    const sample& record_;
};
