// Reading back what a run wrote, through libraries of their own: WAV files as floats, MIDI files.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <smf.h>
#include <sndfile.h>

namespace test_support {

// The interleaved values of a WAV file, and its format in info; empty when it cannot be read.
std::vector<float> read_float_wav(const std::filesystem::path& path, SF_INFO& info);
std::vector<float> read_float_wav(const std::filesystem::path& path);

struct smf_closer {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

// The MIDI file as libsmf reads it; null when it cannot be read.
std::unique_ptr<smf_t, smf_closer> load_midi(const std::filesystem::path& path);

}  // namespace test_support
