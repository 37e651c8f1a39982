// The variant choice. drumdice picks one of the five at random for every stroke, so five
// strong strokes of different loudness sound like a drummer playing; the softest layers of
// a many-layered library would sound like ghost notes.
#include "kit_tool/library/variant_choice.h"

#include <algorithm>
#include <numeric>
#include <vector>

std::array<std::size_t, kVariantsPerDrum> choose_variants(const library_instrument& instrument)
{
    const std::vector<library_sample>& samples = instrument.samples;
    const auto middle = [&](std::size_t i) { return samples[i].low_velocity + samples[i].high_velocity; };
    std::vector<std::size_t> order(samples.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (middle(a) != middle(b)) return middle(a) < middle(b);
        return samples[a].sequence < samples[b].sequence;
    });

    constexpr std::size_t kVariants = kVariantsPerDrum;
    std::array<std::size_t, kVariants> chosen{};
    if (order.size() <= kVariants) {
        for (std::size_t v = 0; v < kVariants; ++v) chosen[v] = order[v % order.size()];
        return chosen;
    }
    // middle() is twice the middle velocity: the upper half starts at 1.
    const auto upper = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return middle(i) >= 1.0; });
    const std::size_t first =
        std::min(static_cast<std::size_t>(upper - order.begin()), order.size() - kVariants);
    const std::size_t span = order.size() - 1 - first;
    for (std::size_t v = 0; v < kVariants; ++v)
        chosen[v] = order[first + (v * span + (kVariants - 1) / 2) / (kVariants - 1)];
    return chosen;
}
