// The variant choice. drumdice picks one of the five at random for every stroke, so five
// strong strokes of different loudness sound like a drummer playing; the softest layers of
// a many-layered library would sound like ghost notes.
#include "kit_tool/library/variant_choice.h"

#include <algorithm>
#include <numeric>
#include <vector>

// Sorts indexes rather than samples, so the result still points into instrument.samples. The
// velocities are fractions of full scale, and low plus high stands in for the middle throughout.
std::array<std::size_t, kVariantsPerDrum> choose_variants(const library_instrument& instrument)
{
    const std::vector<library_sample>& samples = instrument.samples;
    const auto middle = [&](std::size_t i) { return samples[i].low_velocity + samples[i].high_velocity; };
    std::vector<std::size_t> order(samples.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so samples equal in both middle and sequence keep their order in the instrument and
    // the choice is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (middle(a) != middle(b)) return middle(a) < middle(b);
        return samples[a].sequence < samples[b].sequence;
    });

    constexpr std::size_t kVariants = kVariantsPerDrum;
    std::array<std::size_t, kVariants> chosen{};
    // With so few samples the lower half is not excluded; exactly five are each used once.
    if (order.size() <= kVariants) {
        for (std::size_t v = 0; v < kVariants; ++v) chosen[v] = order[v % order.size()];
        return chosen;
    }
    // middle() is twice the middle velocity: the upper half starts at 1.
    const auto upper = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return middle(i) >= 1.0; });
    // Of 12 samples with 4 in the upper half, upper is at 8 and the limit at 7, so the loudest
    // five are taken. The limit also covers an upper half that is empty.
    const std::size_t first =
        std::min(static_cast<std::size_t>(upper - order.begin()), order.size() - kVariants);
    const std::size_t span = order.size() - 1 - first;
    // Rounds v * span / 4 to the nearest index. With 10 samples and first 3, span is 6 and the
    // places are 3, 5, 6, 8 and 9. Since span is at least 4, no place repeats.
    for (std::size_t v = 0; v < kVariants; ++v)
        chosen[v] = order[first + (v * span + (kVariants - 1) / 2) / (kVariants - 1)];
    return chosen;
}

variant_choice recorded_variants(const library_instrument& instrument)
{
    variant_choice choice;
    choice.samples = choose_variants(instrument);
    return choice;
}

variant_choice played_variants(const library_instrument& instrument)
{
    variant_choice choice;
    const std::vector<library_sample>& layers = instrument.samples;
    const auto upper = std::count_if(layers.begin(), layers.end(),
                                     [](const library_sample& s) { return s.low_velocity + s.high_velocity >= 1.0; });
    // Five or more upper layers mean choose_variants never has to reach into the lower half.
    if (upper >= kVariantsPerDrum) {
        choice.samples = choose_variants(instrument);
        for (std::size_t v = 0; v < kVariantsPerDrum; ++v)
            choice.velocities[v] = midi_velocity(layers[choice.samples[v]].high_velocity);
        return choice;
    }
    // Starting from the opposite extremes lets the first layer set both.
    int low = 127;
    int high = 1;
    for (const library_sample& s : layers) {
        low = std::min(low, midi_velocity(s.low_velocity));
        high = std::max(high, midi_velocity(s.high_velocity));
    }
    const int from = std::max(low, (low + high + 1) / 2);
    for (int v = 0; v < kVariantsPerDrum; ++v) {
        // Rounded in whole numbers: layers covering 1 to 127 give from 64 and velocities 64, 80,
        // 96, 111 and 127.
        const int velocity = from + ((high - from) * v * 2 + (kVariantsPerDrum - 1)) / (2 * (kVariantsPerDrum - 1));
        std::size_t best = 0;
        int best_distance = 1000;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // Zero inside the layer, otherwise the steps to its nearer edge.
            const int distance = std::max({0, midi_velocity(layers[i].low_velocity) - velocity,
                                           velocity - midi_velocity(layers[i].high_velocity)});
            // Strictly less, so where layers overlap or lie equally near, the earlier one wins.
            if (distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        choice.samples[static_cast<std::size_t>(v)] = best;
        // Across a gap the velocity moves into the chosen layer: with layers 1 to 60 and 80 to
        // 127, 64 is played as 60.
        choice.velocities[static_cast<std::size_t>(v)] =
            std::clamp(velocity, midi_velocity(layers[best].low_velocity), midi_velocity(layers[best].high_velocity));
    }
    return choice;
}
