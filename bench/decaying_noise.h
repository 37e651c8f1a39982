// Stand-in drum hits for the benchmarks: decaying stereo noise and its sample-file text.
#pragma once

#include <cstdint>
#include <string>

#include "audio/sample.h"

// frames of noise that falls by 60 dB over its length, each channel its own noise, the same
// record for the same seed. Peak 0.5, like a hit before the mixer's gains.
sample decaying_noise(int frames, std::uint32_t seed);

// Stand-in hit k (0 to 24) of a kit: from 1 s to 2.5 s, in even steps over k.
sample stand_in_hit(int k);

// The record as a kit file holds it: the header line, then one value per line, left and
// right interleaved, each written as the shortest text that reads back as the float.
std::string sample_text(const sample& record);
