// Whether a written track holds any sound: a batch refuses an all-zero file that should not be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct track_sound {
    std::int64_t frames = 0;
    int rate = 0;
    bool silent = true;  // every value of every frame is zero
};

// Reads the track at path (any format libsndfile reads) to its end, or to its first value that
// is not zero; the empty text, or why it could not be read.
std::string read_track_sound(const std::filesystem::path& path, track_sound& sound);
