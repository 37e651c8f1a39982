// The kit tool's list of files: the drums' table and the cymbals' table, one after the other.
#include "kit_tool/kit_files.h"

const kit_entry& kit_file_entry(std::size_t k)
{
    if (k < kKitLoadOrder.size()) return kKitLoadOrder[k];
    return kCymbalLoadOrder[k - kKitLoadOrder.size()];
}

std::size_t kit_file_index(drum which, int variant)
{
    const int first = is_cymbal(which) ? kKitFiles + first_cymbal_variant(which) : first_variant(which);
    return static_cast<std::size_t>(first + variant - 1);
}
