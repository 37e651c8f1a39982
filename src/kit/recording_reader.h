// Reading a recorded hit from any audio file the sound-file library knows (WAV, FLAC,
// AIFF, OGG and more), as two channels at the file's own rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct recording {
    int sample_rate = 0;
    std::vector<float> left;
    std::vector<float> right;
    std::int64_t file_frames = 0;  // the file's whole length, even when less was read
};

// Mono becomes both channels; of more channels the first two are kept. Reads at most
// max_seconds of it (file_frames still tells the whole length). Throws kit_error naming the file when it cannot be
// opened, is not audio the library reads, or holds no frames.
recording read_recording(const std::filesystem::path& file, double max_seconds);
