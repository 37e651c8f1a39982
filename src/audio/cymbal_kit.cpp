// Which cymbal files a run plays, and which of them a kit lacks, looked up before the first
// question so that nothing is asked in vain.
#include "audio/cymbal_kit.h"

#include <algorithm>

std::vector<int> cymbal_files_of(const std::vector<drum>& cymbals)
{
    std::vector<int> files;
    for (int k = 0; k < kCymbalKitFiles; ++k)
        if (std::find(cymbals.begin(), cymbals.end(), kCymbalLoadOrder[k].which) != cymbals.end()) files.push_back(k);
    return files;
}

drum sounding_voice(const std::filesystem::path& folder, drum which)
{
    if (!is_optional_cymbal(which)) return which;
    for (const int k : cymbal_files_of({which})) {
        std::error_code error;
        if (!std::filesystem::exists(kit_file_path(folder, kCymbalLoadOrder[k].file_name), error))
            return stand_in_for(which);
    }
    return which;
}

std::vector<drum> cymbals_to_load(const std::filesystem::path& folder, const std::vector<drum>& needed)
{
    std::vector<drum> cymbals;
    for (const drum which : needed) cymbals.push_back(sounding_voice(folder, which));
    return cymbals;
}

std::vector<std::string> missing_cymbal_files(const std::filesystem::path& folder, const std::vector<drum>& needed)
{
    std::vector<std::string> missing;
    for (const int k : cymbal_files_of(cymbals_to_load(folder, needed))) {
        const char* const name = kCymbalLoadOrder[k].file_name;
        std::error_code error;
        if (!std::filesystem::exists(kit_file_path(folder, name), error)) missing.emplace_back(name);
    }
    return missing;
}

std::string missing_cymbals_message(const std::vector<std::string>& missing, const std::string& kit_label, bool ride,
                                    bool pedal, bool song)
{
    // Under --ride the hi-hat's files are needed only for the pedal's, where the kit has none of its own.
    const char* const needs =
        !ride   ? "the hi-hat and crash files"
        : pedal ? "the crash and ride files and the pedal hi-hat's (or the closed hi-hat's in their place)"
                : "the crash and ride files";
    // The options as the user gave them: a song plays the cymbals without --cymbals.
    const char* const asked = song ? (ride ? "--form --ride" : "--form") : (ride ? "--cymbals --ride" : "--cymbals");
    std::string text = std::string(asked) + " needs " + needs + ", and " + kit_label +
                       " lacks " + std::to_string(missing.size()) + " of them:";
    for (const std::string& name : missing) text += " " + name;
    return text + ". Make a kit that has them with 'drumdice-kit synth DIR' and play it with --kit DIR.";
}

std::array<const sample*, kVariantsPerDrum> cymbal_variants(const std::array<sample, kCymbalKitFiles>& records,
                                                            drum which)
{
    const sample* v = &records[static_cast<std::size_t>(first_cymbal_variant(which))];
    return {v, v + 1, v + 2, v + 3, v + 4};
}
