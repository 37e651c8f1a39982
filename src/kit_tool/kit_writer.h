// Putting kit files on disk: the folder, and each file written whole or not at all.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "score/drum_kit.h"
#include "audio/sample.h"
#include "kit_tool/kit_files.h"

// Creates the folder and any missing parents. Throws kit_error when the path names
// something that is not a folder or the folder cannot be made.
void prepare_kit_folder(const std::filesystem::path& folder);

// Writes text to a temporary file beside path and renames it into place once complete, so
// that a failure never leaves a partial file nor harms an earlier one. Throws kit_error
// naming the path and the system's reason.
void write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Writes the 50 records, entry k under kit_file_entry(k)'s file name, into an existing folder.
// All or nothing as a set: no file is replaced unless every one was written. Throws kit_error.
void write_kit(const std::filesystem::path& folder, const std::array<sample, kAllKitFiles>& kit);

// The same for the files whose k are listed, as texts made when their turn comes: text_of(k)
// for entry k. Files not listed are left as they are.
void write_kit_texts(const std::filesystem::path& folder, const std::vector<std::size_t>& files,
                     const std::function<std::string(std::size_t)>& text_of);
