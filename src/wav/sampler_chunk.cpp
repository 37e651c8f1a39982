// The sampler chunk, laid out as the RIFF multimedia format defines it: the chunk's
// nine fields, then one loop record of six.
#include "wav/sampler_chunk.h"

#include <cstring>

#include "score/track_timing.h"

namespace {

void put_u32(unsigned char*& out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
    out[3] = static_cast<unsigned char>(value >> 24);
    out += 4;
}

constexpr std::uint32_t kBodyBytes = kSamplerChunkBytes - 8;
// One frame lasts 10^9 / 44100 ns at the mix's rate, 22675.7: the field holds whole nanoseconds, cut as
// libsndfile cuts them in the chunk it writes into the stems, so that all files agree.
constexpr std::uint32_t kSamplePeriodNs = 1000000000u / static_cast<std::uint32_t>(kFramesPerSecond);
constexpr std::uint32_t kUnityNote = 60;
constexpr std::uint32_t kForwardLoop = 0;
constexpr std::uint32_t kEndlessPlays = 0;

}  // namespace

void sampler_chunk_bytes(std::int32_t frames, unsigned char out[kSamplerChunkBytes])
{
    unsigned char* at = out;
    std::memcpy(at, "smpl", 4);
    at += 4;
    put_u32(at, kBodyBytes);
    put_u32(at, 0);  // manufacturer: none
    put_u32(at, 0);  // product: none
    put_u32(at, kSamplePeriodNs);
    put_u32(at, kUnityNote);
    put_u32(at, 0);  // pitch fraction: exactly the unity note
    put_u32(at, 0);  // SMPTE format: none
    put_u32(at, 0);  // SMPTE offset
    put_u32(at, 1);  // loops
    put_u32(at, 0);  // sampler data bytes after the loops
    put_u32(at, 0);  // the loop's cue point identifier
    put_u32(at, kForwardLoop);
    put_u32(at, 0);  // start frame
    put_u32(at, static_cast<std::uint32_t>(frames > 0 ? frames - 1 : 0));
    put_u32(at, 0);  // fraction
    put_u32(at, kEndlessPlays);
}
