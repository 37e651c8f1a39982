// Stereo audio that is made a block at a time rather than held: the mix, as the WAV writer reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A block of a few thousand frames: 16 KiB a channel, which stays in the first-level cache.
inline constexpr std::size_t kBlockFrames = 4096;

class block_source {
public:
    virtual ~block_source() = default;
    // The record's header text, which gives the rate, channel count and frame count.
    virtual const std::string& header_text() const = 0;
    // Frames [from, from + n) of left and right, n at most kBlockFrames; silence past the end.
    // False when the source cannot go on, with the reason in failure().
    virtual bool read_block(std::int64_t from, std::size_t n, float* left, float* right) = 0;
    // Called once every block is read, before the file made of them is put in place; false
    // (with the reason in failure()) keeps that file from being put in place.
    virtual bool blocks_done() { return true; }
    virtual std::string failure() const { return {}; }
};
