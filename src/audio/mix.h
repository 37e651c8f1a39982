// Mixes the five drum tracks with fixed gains and trims the silence at the end.
#pragma once

#include "audio/sample.h"

// Inputs in drum order: bass drum, tom 1, tom 2, floor tom, snare. An input shorter than
// the track frame count counts as silence past its end.
void mix_samples(sample& mix, const sample& bass, const sample& tom1, const sample& tom2, const sample& floor_tom,
                 const sample& snare);
