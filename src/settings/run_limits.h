// How large a track this machine and the WAV format can hold, checked while the answers come in.
#pragma once

#include <cstdint>
#include <string>

struct run_limits {
    std::uint64_t memory_bytes;  // what the process may use
    std::uint64_t kit_bytes;     // what the kit will take once loaded
};

// Five stereo float tracks (40 bytes), the stereo float mix (8) and the 16-bit image (4).
inline constexpr std::uint64_t kBytesPerFrame = 52;
// The RIFF chunk size, 4 x frames + 36, is a signed 32-bit field.
inline constexpr std::int64_t kMaxWavFrames = (INT32_MAX - 36) / 4;

// Physical memory, lowered by the address-space limit and the control group's limit.
std::uint64_t machine_memory_bytes();

// An upper bound on the memory of the kit files in the working directory: each value line
// takes at least two bytes of text and becomes one four-byte float.
std::uint64_t kit_bytes_estimate();

// A one-line reason why answers so far cannot make a track (the questions not yet answered
// counting as 1), or the empty text when they can.
std::string track_size_problem(int bpm, std::int64_t measures, std::int64_t phrase_reps,
                               std::int64_t complete_reps, const run_limits& limits);
