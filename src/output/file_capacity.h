// How long a track every file of a run can hold, known before anything is rendered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/sound_format.h"
#include "score/song_form.h"

// The described 16-bit WAV file's RIFF chunk size, 4 x frames + 36, is a signed 32-bit field.
inline constexpr std::int64_t kMaxWavFrames = (INT32_MAX - 36) / 4;

// The most bytes a RIFF WAVE file that libsndfile writes may have: its sizes are unsigned
// 32-bit fields. Process-wide, so that a test can lower it.
std::uint64_t riff_byte_limit();
void set_riff_byte_limit(std::uint64_t bytes);

// The longest track, in frames at the mix's rate, and the file that holds least.
struct track_capacity {
    std::int64_t frames = kMaxWavFrames;
    std::string file = "a WAV file";  // as in "longer than a WAV file can hold"
};

// What a run's files can hold: the described WAV file's frames, or, in another format or rate,
// the track's and each stem's (a RIFF WAVE file's 4 GiB at its rate and width, with room for
// its header and the resampler's last frames), whichever is least.
track_capacity run_capacity(const sound_format& format, bool stems);

// The same beside a song's cue points and labels, which every WAV file of the run carries after
// its data and which take their bytes from its frames: a frame for each 4 bytes, the least a
// frame of any of its files has. No form: the same as without.
track_capacity run_capacity(const sound_format& format, bool stems, const std::vector<song_section>& form);
