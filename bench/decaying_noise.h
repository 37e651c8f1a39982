// Stand-in drum hits for the benchmarks: decaying stereo noise.
#pragma once

#include <array>
#include <cstdint>

#include "audio/sample.h"

// frames of noise that falls by 60 dB over its length, each channel its own noise, the same
// record for the same seed. Peak 0.5, like a hit before the mixer's gains.
sample decaying_noise(int frames, std::uint32_t seed);

// Five variants of noise of that length, seeds 1 to 5.
std::array<sample, 5> noise_variants(int frames);

// Stand-in hit k (0 to 24) of a kit: from 1 s to 2.5 s, in even steps over k.
sample stand_in_hit(int k);
