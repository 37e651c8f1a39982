// Decaying noise from a small xorshift generator held in a local, so that every call starts afresh.
#include "decaying_noise.h"

#include <cmath>

#include "score/track_timing.h"

namespace {

struct xorshift32 {
    std::uint32_t state;
    // Uniform in [-1, 1).
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
    }
};

}  // namespace

sample decaying_noise(int frames, std::uint32_t seed)
{
    sample record;
    record.header = standard_header(frames);
    record.left.resize(static_cast<std::size_t>(frames));
    record.right.resize(static_cast<std::size_t>(frames));
    xorshift32 noise{seed * 2654435761u + 1u};  // never 0, which xorshift cannot leave
    // -60 dB is a factor of 1000 over the whole length.
    const double fall_per_frame = std::log(1000.0) / frames;
    for (int i = 0; i < frames; ++i) {
        const float envelope = static_cast<float>(0.5 * std::exp(-fall_per_frame * i));
        record.left[static_cast<std::size_t>(i)] = envelope * noise.next();
        record.right[static_cast<std::size_t>(i)] = envelope * noise.next();
    }
    return record;
}

sample stand_in_hit(int k)
{
    return decaying_noise(kFramesPerSecond + k * (kFramesPerSecond * 3 / 2) / 24, static_cast<std::uint32_t>(k + 1));
}

std::array<sample, 5> noise_variants(int frames)
{
    return {decaying_noise(frames, 1), decaying_noise(frames, 2), decaying_noise(frames, 3), decaying_noise(frames, 4),
            decaying_noise(frames, 5)};
}
