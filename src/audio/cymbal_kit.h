// The cymbals' kit files: which a run with cymbals plays, whether the kit has them, and what to say when not.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "audio/drum_kit.h"

// The indices in kCymbalLoadOrder of the files of the cymbals named, in that order.
std::vector<int> cymbal_files_of(const std::vector<drum>& cymbals);

// The files of the cymbals needed that are not in the folder (empty: the working directory),
// in kCymbalLoadOrder's order.
std::vector<std::string> missing_cymbal_files(const std::filesystem::path& folder, const std::vector<drum>& needed);

// Why a kit that lacks them cannot play cymbals: the files, and the command that makes them.
// kit_label is "the kit in 'DIR'" or the like.
std::string missing_cymbals_message(const std::vector<std::string>& missing, const std::string& kit_label,
                                    bool ride);
