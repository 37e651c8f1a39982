// Stereo audio that is made a block at a time rather than held: the mix, as the WAV writer reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A block of a few thousand frames: 16 KiB a channel, which stays in the first-level cache.
inline constexpr std::size_t kBlockFrames = 4096;

// How a writer turns frames into the bytes of its file: bytes_per_frame bytes a frame, out of
// the left and right values. A source that makes its blocks on other threads can convert them
// there too.
struct block_conversion {
    void (*convert)(const float* left, const float* right, std::size_t n, unsigned char* out) = nullptr;
    std::size_t bytes_per_frame = 0;
};

class block_source {
public:
    block_source();
    virtual ~block_source();
    block_source(const block_source&) = delete;
    block_source& operator=(const block_source&) = delete;
    // The record's header text, which gives the rate, channel count and frame count.
    virtual const std::string& header_text() const = 0;
    // Frames [from, from + n) of left and right, n at most kBlockFrames; silence past the end.
    // False when the source cannot go on, with the reason in failure().
    virtual bool read_block(std::int64_t from, std::size_t n, float* left, float* right) = 0;
    // The bytes of frames [from, from + frames), converted, for a frames from 1 to most that
    // the source chooses: valid until the next read. Null when the source cannot go on, with
    // the reason in failure(). By default the blocks are read with read_block and converted here.
    virtual const unsigned char* read_converted(std::int64_t from, std::size_t most, const block_conversion& conversion,
                                                std::size_t& frames);
    // Called once every block is read, before the file made of them is put in place; false
    // (with the reason in failure()) keeps that file from being put in place.
    virtual bool blocks_done() { return true; }
    virtual std::string failure() const { return {}; }

protected:
    // read_converted as the default makes it: at most kConvertedBlocks blocks a call.
    const unsigned char* convert_on_the_spot(std::int64_t from, std::size_t most, const block_conversion& conversion,
                                             std::size_t& frames);

private:
    struct conversion_room;
    static constexpr std::size_t kConvertedBlocks = 16;
    std::unique_ptr<conversion_room> room_;
};
