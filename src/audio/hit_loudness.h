// How loud a recorded hit is, for ranking a drum's variants: its level and its peak.
#pragma once

#include <cstddef>

struct sample;

struct hit_loudness {
    double level = 0.0;      // the RMS of both channels over its loudest 50 ms
    double peak = 0.0;       // the largest magnitude of either channel
    std::size_t frames = 0;  // the frames measured: the shorter channel's
};

// One pass over the variant's frames; a variant shorter than 50 ms is one window, silent past
// its end.
hit_loudness measure_loudness(const sample& variant);

// What the record holds measured, while its length is still the one measured; else measured now.
hit_loudness loudness_of(const sample& variant);
