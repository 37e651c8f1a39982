// The library path checks: first on the text alone, so that the readers stay free of the file
// system, then once more on the real file, where a symbolic link could still lead out.
#include "kit/library/library_paths.h"

#include <string>
#include <system_error>

#include "kit/kit_error.h"

std::optional<std::filesystem::path> path_inside_library(std::string_view written)
{
    std::string text(written);
    // Libraries made on Windows separate folders with backslashes.
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text.empty() || text.front() == '/' || text.find('\0') != std::string::npos) return std::nullopt;
    const std::filesystem::path plain = std::filesystem::path(text).lexically_normal();
    if (plain.empty() || plain == "." || plain.is_absolute()) return std::nullopt;
    if (*plain.begin() == "..") return std::nullopt;
    return plain;
}

std::filesystem::path resolve_sample(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                     const std::filesystem::path& library_file)
{
    const std::filesystem::path full = folder / relative;
    std::error_code error;
    const std::filesystem::path real_folder = std::filesystem::weakly_canonical(folder, error);
    const std::filesystem::path real_file = error ? full : std::filesystem::weakly_canonical(full, error);
    if (error) return full;  // the reader names the file and the system's reason
    const std::filesystem::path inside = real_file.lexically_relative(real_folder);
    if (inside.empty() || *inside.begin() == "..")
        throw kit_error("'" + library_file.string() + "' names the sample '" + relative.string() +
                        "', which leads outside the library's folder '" + folder.string() +
                        "'; keep the samples in the library's folder.");
    return full;
}
