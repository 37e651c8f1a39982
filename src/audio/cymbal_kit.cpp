// Which cymbal files a kit lacks, looked up before the first question so that nothing is asked in vain.
#include "audio/cymbal_kit.h"

#include <algorithm>

namespace {

bool is_needed(drum which, const std::vector<drum>& needed)
{
    return std::find(needed.begin(), needed.end(), which) != needed.end();
}

std::filesystem::path path_in(const std::filesystem::path& folder, const char* name)
{
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

}  // namespace

std::vector<std::string> missing_cymbal_files(const std::filesystem::path& folder, const std::vector<drum>& needed)
{
    std::vector<std::string> missing;
    for (const kit_entry& entry : kCymbalLoadOrder) {
        if (!is_needed(entry.which, needed)) continue;
        std::error_code error;
        if (!std::filesystem::exists(path_in(folder, entry.file_name), error)) missing.emplace_back(entry.file_name);
    }
    return missing;
}

std::string missing_cymbals_message(const std::vector<std::string>& missing, const std::string& kit_label, bool ride)
{
    std::string text = std::string(ride ? "--cymbals --ride" : "--cymbals") + " needs " +
                       (ride ? "the crash and ride files" : "the hi-hat and crash files") + ", and " + kit_label +
                       " lacks " + std::to_string(missing.size()) + " of them:";
    for (const std::string& name : missing) text += " " + name;
    return text + ". Make a kit that has them with 'drumdice-kit synth DIR' and play it with --kit DIR.";
}
