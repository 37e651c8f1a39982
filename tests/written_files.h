// Reading back the MIDI files a run wrote, through a library of their own.
#pragma once

#include <filesystem>
#include <memory>

#include <smf.h>

namespace test_support {

struct smf_closer {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

// The MIDI file as libsmf reads it; null when it cannot be read.
std::unique_ptr<smf_t, smf_closer> load_midi(const std::filesystem::path& path);

}  // namespace test_support
