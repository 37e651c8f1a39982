// Reading a recorded hit from any audio file the sound-file library knows (WAV, FLAC,
// AIFF, OGG and more), as two channels at the file's own rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct recording {
    int sample_rate = 0;
    std::vector<float> left;
    std::vector<float> right;
    // The length from the first frame read to the last that could be, even when less was
    // read; nothing for a pipe, whose length is known only as far as it was read.
    std::optional<std::int64_t> whole_frames;
};

// Which frames of the file to read: from first_frame, up to and including last_frame.
struct frame_range {
    std::int64_t first_frame = 0;
    std::optional<std::int64_t> last_frame;
};

// No recording runs faster: the fastest rates in use are 768 kHz. A header that says more is
// damaged, and trusting it would size the read for billions of frames.
inline constexpr int kMaxRecordingRate = 768000;

// No recording, even a 32-bit float one with headroom, goes 60 dB above full scale; a value
// beyond it (or one that is not a number) is damage, not a drum.
inline constexpr float kMaxRecordingValue = 1000.0f;

// Mono becomes both channels; of more channels the first two are kept. Reads at most
// max_seconds of the range, so memory follows that and never the header's claims. The file
// is opened as open_input opens a recording. Throws kit_error naming the file when it cannot
// be opened, is not audio the library reads, declares a rate above kMaxRecordingRate, holds
// values that are not finite or beyond kMaxRecordingValue (saying how many and where), or
// holds no frames in the range.
recording read_recording(const std::filesystem::path& file, double max_seconds, const frame_range& range = {});
