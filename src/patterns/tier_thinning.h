// Thinning a pattern by tiers of slots: the weakest slots lose their strikes first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "patterns/pattern.h"

// A tier per slot of a measure: thinning removes strikes from tier 0 first, then tier 1, ...
using slot_tiers = std::vector<int>;

// Blanks strikes at random until at most density% of the slots (the exact integer quotient)
// strike, every strike of a lower tier before any of a higher one. Each draw picks one of the
// tier's remaining strikes, reduced by the remainder of their count, so every draw removes one.
// draw() returns a non-negative number: the cymbals' std::mt19937, or the run's generator.
template <class Draw>
void thin_by_tiers(pattern& p, int density, const slot_tiers& tiers, Draw&& draw)
{
    if (p.empty() || tiers.empty()) return;
    const auto length = static_cast<std::int64_t>(p.size());
    const std::int64_t target = std::max<std::int64_t>(0, std::int64_t{density} * length / 100);
    std::int64_t strikes = length - std::count(p.begin(), p.end(), kRest);
    const int top = *std::max_element(tiers.begin(), tiers.end());
    std::vector<std::size_t> candidates;
    for (int tier = 0; tier <= top && strikes > target; ++tier) {
        candidates.clear();
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] != kRest && tiers[i % tiers.size()] == tier) candidates.push_back(i);
        // The drawn strike goes, and the last candidate takes its place in the list.
        while (strikes > target && !candidates.empty()) {
            const std::size_t k = static_cast<std::size_t>(draw()) % candidates.size();
            p[candidates[k]] = kRest;
            candidates[k] = candidates.back();
            candidates.pop_back();
            --strikes;
        }
    }
}
