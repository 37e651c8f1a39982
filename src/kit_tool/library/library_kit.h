// A kit from a sample library: the instrument for each drum, five of its samples as the
// variants, levelled and written under the kit's names; the cymbals where the library has
// them.
#pragma once

#include <array>
#include <filesystem>
#include <ostream>
#include <string>

#include "kit_tool/kit_import.h"

// Each drum's loudest variant peaks here, the level of the default kit's loudest strokes;
// the other variants keep their levels relative to it.
inline constexpr double kLibraryPeak = 0.7;

struct library_kit_request {
    std::filesystem::path folder;
    std::filesystem::path library;  // a path one of library_importers() reads
    // By the enum value of drum, the cymbals too: the instrument named for it, or empty where
    // the library's names (and in SFZ and SoundFonts its keys) decide.
    std::array<std::string, kKitVoices> instruments;
    bool dry_run = false;
    std::string preset;  // a SoundFont's preset: its name or BANK:PROGRAM; empty to choose
};

// Plans the kit first: reads the library, with the importer choose_importer picks, and every
// chosen sample (a SoundFont's notes are played), so that a damaged library stops before the
// folder is touched. Then reports the plan: which instrument plays each drum and which sample
// became which variant. Then, unless dry_run, makes the folder if needed and writes the
// drums' 25 files and those of each cymbal found.
// Throws kit_error naming the file and the problem.
void kit_from_library(const library_kit_request& request, std::ostream& out, std::ostream& warnings);
