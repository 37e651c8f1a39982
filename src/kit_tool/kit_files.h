// Every file the kit tool writes and checks: the 25 of the five drums, then the 25 of the
// cymbals, which only a run with cymbals reads.
#pragma once

#include <cstddef>
#include <vector>

#include "score/drum_kit.h"

// The five drums and the five cymbals, indexed by the enum value of drum.
inline constexpr std::size_t kKitVoices = 10;
inline constexpr std::size_t kAllKitFiles = kKitFiles + kCymbalKitFiles;

// Entry k: kKitLoadOrder[k] for k < 25, then kCymbalLoadOrder in its order.
const kit_entry& kit_file_entry(std::size_t k);

// The k of a voice's variant (1 to 5).
std::size_t kit_file_index(drum which, int variant);

// The k of every file of the voices for which has(voice) is true, in the table's order.
template <class Predicate>
std::vector<std::size_t> kit_files_where(Predicate has)
{
    std::vector<std::size_t> files;
    for (std::size_t k = 0; k < kAllKitFiles; ++k)
        if (has(kit_file_entry(k).which)) files.push_back(k);
    return files;
}
