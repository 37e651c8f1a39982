// The library paths. Nothing is made "plain" here: "a/link/../b" must mean what the file
// system makes of it once links are followed, as it does for the players.
#include "kit_tool/library/library_paths.h"

#include <string>

std::optional<std::filesystem::path> library_path(std::string_view written)
{
    if (written.empty() || written.find('\0') != std::string_view::npos) return std::nullopt;
    std::string text(written);
    for (char& c : text)
        if (c == '\\') c = '/';
    return std::filesystem::path(text);
}

std::filesystem::path path_from(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    return path.is_absolute() ? path : folder / path;
}
