// Keeping a library's sample paths inside the library: a path written in a library file is
// outside input, and must not lead the reader to files elsewhere on the machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The path as written (slashes or backslashes between its parts), made relative and plain,
// or nothing when it is absolute, empty or climbs out of the folder with "..".
std::optional<std::filesystem::path> path_inside_library(std::string_view written);

// The sample's full path. Throws kit_error naming the library file when the sample, once
// symbolic links are followed, lies outside the library's folder.
std::filesystem::path resolve_sample(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                     const std::filesystem::path& library_file);
