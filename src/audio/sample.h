// The stereo audio record: a one-line header and two channels of 32-bit floats at 44100 Hz.
#pragma once

#include <optional>
#include <string>

#include "audio/channel.h"
#include "audio/hit_loudness.h"

struct sample {
    sample() = default;
    // Records are passed by reference and never copied: a track can be a gigabyte.
    sample(const sample&) = delete;
    sample& operator=(const sample&) = delete;
    sample(sample&&) = default;
    sample& operator=(sample&&) = default;

    std::string header;
    channel left;
    channel right;
    // Measured where the kit is loaded, for a run that ranks its variants by loudness.
    std::optional<hit_loudness> loudness;
};

// "[ASCII 44100Hz, Channels: 2, Samples: N, Flags: 0]", the header of every record the
// system makes itself; the WAV writer reads the rate, channels and N back out of it.
std::string standard_header(int frames);
