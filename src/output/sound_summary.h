// The Summary of a track written in another format or rate than the 16-bit WAV: its own fields.
#pragma once

#include <cstdint>
#include <string>

#include "output/sound_format.h"

// The lines the 16-bit WAV's Summary has, each " Label: value\n", with the file's own values:
// a WAV file's format code, channels, rate, byte rate, block align and bits; any other
// container's name, channels, rate and bits. DataSize is the file's frames, as it is there.
std::string sound_summary(const sound_layout& layout, std::int64_t frames);
