// The RIFF sampler chunk ("smpl") that tells samplers and DAWs to loop a WAV file by themselves.
#pragma once

#include <cstddef>
#include <cstdint>

// Tag and size, the nine fields of the chunk, one loop of six: 8 + 36 + 24 bytes, even, so
// no pad byte follows.
inline constexpr std::size_t kSamplerChunkBytes = 68;

// One forward loop over the whole file, frames 0 to frames - 1 (the end is the last frame
// played, as the chunk counts it), played endlessly (count 0), unity note middle C (60),
// written field by field in little-endian at the file's 44100 frames a second.
void sampler_chunk_bytes(std::int32_t frames, unsigned char out[kSamplerChunkBytes]);
