// A kit from the user's own recordings: one to five files per drum, and as many per cymbal
// where the user has them, resampled to the kit's rate and written under the kit's names.
#pragma once

#include <array>
#include <filesystem>
#include <ostream>
#include <vector>

#include "score/drum_kit.h"
#include "audio/sample.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/recording_reader.h"

inline constexpr std::size_t kDrums = 5;

struct import_request {
    std::filesystem::path folder;
    // Indexed by the enum value of drum (bass, tom 1, tom 2, floor tom, snare, then the
    // cymbals); each list holds one to kVariantsPerDrum files, used in turn for the five
    // variants. A cymbal's list may be empty: its files are then not written.
    std::array<std::vector<std::filesystem::path>, kKitVoices> recordings;
};

// One recording (or the range of its frames given) as a kit record: two channels at 44100 Hz,
// at most 5 s. A longer one is cut, with a short fade, and a warning naming the file goes to
// warnings.
sample import_recording(const std::filesystem::path& file, std::ostream& warnings, const frame_range& range = {});

// Reads and converts every recording first, so that a bad file stops the import before the
// folder is touched; then makes the folder if needed and writes the drums' 25 files and
// those of each cymbal given. Throws kit_error naming the file or folder.
void import_kit(const import_request& request, std::ostream& warnings);
