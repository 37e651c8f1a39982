// The cymbals' kit files: which a run with cymbals plays, whether the kit has them, and what to say when not.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "score/drum_kit.h"
#include "audio/sample.h"

// The indices in kCymbalLoadOrder of the files of the cymbals named, in that order.
std::vector<int> cymbal_files_of(const std::vector<drum>& cymbals);

// The voice whose five files play which from the folder (empty: the working directory): its
// own, but for an optional cymbal (the pedal hi-hat) that lacks any of its five there, its
// stand-in's (the closed hi-hat's). Only an optional cymbal's files are looked for.
drum sounding_voice(const std::filesystem::path& folder, drum which);

// The cymbals whose files a run that needs these loads: each one's sounding voice.
std::vector<drum> cymbals_to_load(const std::filesystem::path& folder, const std::vector<drum>& needed);

// The files of the cymbals to load for those needed that are not in the folder, in
// kCymbalLoadOrder's order: never an optional cymbal's, whose stand-in plays where it is
// incomplete.
std::vector<std::string> missing_cymbal_files(const std::filesystem::path& folder, const std::vector<drum>& needed);

// A cymbal's five variant records among records held in kCymbalLoadOrder's order, variant 1
// first. For the pedal hi-hat, pass its sounding voice: its own records, or the closed hat's.
std::array<const sample*, kVariantsPerDrum> cymbal_variants(const std::array<sample, kCymbalKitFiles>& records,
                                                            drum which);

// Why a kit that lacks them cannot play cymbals: the files, and the command that makes them.
// kit_label is "the kit in 'DIR'" or the like; pedal, whether the run plays the pedal hi-hat;
// song, whether a --form asked for the cymbals (and names them in the message).
std::string missing_cymbals_message(const std::vector<std::string>& missing, const std::string& kit_label,
                                    bool ride, bool pedal, bool song = false);
