// Renders a drum line into a stereo drum track: one randomly chosen, randomly nudged variant
// per strike.
#pragma once

#include "audio/sample.h"
#include "patterns/pattern.h"

// The track gets the standard header and the track frame count of the current settings; a
// variant's frames past the track's end are dropped.
void render_sample(sample& track, const pattern& line, const sample& variant1, const sample& variant2,
                   const sample& variant3, const sample& variant4, const sample& variant5);
