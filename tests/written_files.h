// Reading back the MIDI files a run wrote, through a library of their own.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <smf.h>

namespace test_support {

struct smf_closer {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

// The MIDI file as libsmf reads it; null when it cannot be read.
std::unique_ptr<smf_t, smf_closer> load_midi(const std::filesystem::path& path);

struct midi_note {
    long tick;
    int velocity;
};

// The note-ons of each track after the first (the tempo track), with their velocities; none where the
// file cannot be read.
std::vector<std::vector<midi_note>> note_ons(const std::filesystem::path& path);

}  // namespace test_support
