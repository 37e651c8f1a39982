// The paths a library writes for its samples and includes, read as the players of SFZ files
// and drumkit folders read them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The path as written, with a backslash (as libraries made on Windows separate folders) read
// as a slash. A relative path starts from the library's folder, which the caller puts in
// front; it may climb out with "..", and symbolic links are followed when the file is
// opened, as the players do. An absolute path is read as written. Nothing when the path is
// empty or holds a NUL byte, which no file name can.
std::optional<std::filesystem::path> library_path(std::string_view written);

// Where the file lies: folder / path, or path itself when it is absolute.
std::filesystem::path path_from(const std::filesystem::path& folder, const std::filesystem::path& path);
