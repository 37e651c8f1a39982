// Converting a source's blocks where they are read, for sources that make them there.
#include "audio/block_source.h"

#include <algorithm>
#include <vector>

// Reads a source's frames block by block into two float arrays and converts each block straight to
// its place in one byte buffer, which is reused by later calls.
struct block_source::conversion_room {
    float left[kBlockFrames];
    float right[kBlockFrames];
    std::vector<unsigned char> bytes;
};

// Defined here, where conversion_room is complete, because unique_ptr needs the whole type to
// delete it.
block_source::block_source() = default;
block_source::~block_source() = default;

const unsigned char* block_source::read_converted(std::int64_t from, std::size_t most,
                                                  const block_conversion& conversion, std::size_t& frames)
{
    return convert_on_the_spot(from, most, conversion, frames);
}

const unsigned char* block_source::convert_on_the_spot(std::int64_t from, std::size_t most,
                                                       const block_conversion& conversion, std::size_t& frames)
{
    if (!room_) room_ = std::make_unique<conversion_room>();
    // At most 16 * 4096 = 65536 frames a call, so a caller wanting 100000 must ask again from
    // where this stopped.
    frames = std::min(most, kConvertedBlocks * kBlockFrames);
    room_->bytes.resize(frames * conversion.bytes_per_frame);
    for (std::size_t done = 0; done < frames; done += kBlockFrames) {
        // The last block may be short: 10000 frames go as 4096, 4096 and 1808.
        const std::size_t n = std::min(kBlockFrames, frames - done);
        // On failure frames is already set, so only the null result tells.
        if (!read_block(from + static_cast<std::int64_t>(done), n, room_->left, room_->right)) return nullptr;
        conversion.convert(room_->left, room_->right, n, room_->bytes.data() + done * conversion.bytes_per_frame);
    }
    return room_->bytes.data();
}
