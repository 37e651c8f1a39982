// The fill generator: a fill's length from the toms' density, its figure from the style's fill families.
#include "styles/fill_generator.h"

#include <algorithm>
#include <cmath>

namespace {

std::size_t at(auto e) { return static_cast<std::size_t>(e); }

bool is_tom(groove_part part)
{
    return part == groove_part::tom1 || part == groove_part::tom2 || part == groove_part::floor_tom;
}

bool is_snare(groove_part part) { return part == groove_part::snare || part == groove_part::ghost; }

bool is_hand_drum(groove_part part) { return is_snare(part) || is_tom(part); }

}  // namespace

int fill_slots(int toms_density, const meter& measure, const std::array<float, kCountPercentiles>& lengths)
{
    const int d = std::clamp(toms_density, 0, 100);
    const int whole = measure.slots_per_measure();
    const int beat = std::min(measure.slots_per_quarter(), whole);
    if (d >= 100) return whole;
    if (d <= kPickupDensity) return (d * beat + kPickupDensity - 1) / kPickupDensity;
    // The tables' sixteenths of a 4/4 measure, in this measure's slots.
    const double sixteenths = at_percentile(lengths, percentile_of_density(d));
    const auto slots = static_cast<int>(std::ceil(sixteenths * whole / kGrooveSteps - 1e-9));
    return std::clamp(slots, beat, whole);
}

namespace {

const std::array<float, kCountPercentiles>& spans_of(const fill_tables& fills, fill_generator::kind which)
{
    return which == fill_generator::kind::inside ? fills.inside_spans : fills.spans;
}

const std::array<float, kCountPercentiles>& lengths_of(const fill_tables& fills, fill_generator::kind which)
{
    return which == fill_generator::kind::inside ? fills.inside_lengths : fills.lengths;
}

}  // namespace

fill_generator::fill_generator(const style_table& table, const meter& measure, int toms_density, kind which)
    : table_(table),
      slots_(measure.slots_per_measure()),
      length_(table.fills != nullptr ? fill_slots(toms_density, measure, spans_of(*table.fills, which)) : 0),
      toms_length_(table.fills != nullptr
                       ? std::min(fill_slots(toms_density, measure, lengths_of(*table.fills, which)), length_)
                       : 0),
      under_groove_(which == kind::inside && toms_density < 100)
{
}

// Under a groove, how far each drum's chances are scaled for the fill to be as busy as its drummers' fills
// inside their grooves (snare_rate and tom_rate, strikes a sixteenth): of the snare (its accents and
// ghosts together) and of the toms, the strikes a sixteenth wanted over the strikes the family's chances
// give over the fill's slots (the toms' from their first), where the fill plays them. 1 elsewhere: a
// block's own fill, the whole measure's, a rate of 0, a part the fill leaves out.
std::array<double, kGrooveParts> fill_generator::busyness(const drawn_fill& fill,
                                                         const std::array<double, kGrooveParts>& presence) const
{
    std::array<double, kGrooveParts> scale{};
    scale.fill(1.0);
    if (!under_groove_) return scale;
    const fill_tables& fills = *table_.fills;
    for (const bool toms : {false, true}) {
        const double rate = toms ? fills.tom_rate : fills.snare_rate;
        const int from = toms ? first_tom_slot() : first_slot();
        if (rate <= 0.0 || from >= slots_) continue;
        double expected = 0.0;
        for (int p = 0; p < kGrooveParts; ++p) {
            const auto part = static_cast<groove_part>(p);
            if (presence[at(p)] <= 0.0 || (toms ? !is_tom(part) : !is_snare(part))) continue;
            for (int s = from; s < slots_; ++s)
                expected += std::min(fill.family->chance[at(p)][at(step_of(s))] / 255.0 / presence[at(p)], 1.0);
        }
        if (expected <= 0.0) continue;
        const double k = rate * (slots_ - from) / expected;
        for (int p = 0; p < kGrooveParts; ++p)
            if (toms ? is_tom(static_cast<groove_part>(p)) : is_snare(static_cast<groove_part>(p))) scale[at(p)] = k;
    }
    return scale;
}

int fill_generator::step_of(int slot) const
{
    const int from_end = (slots_ - slot) % kGrooveSteps;
    return (kGrooveSteps - from_end) % kGrooveSteps;
}

drawn_fill fill_generator::draw(const groove_draw& drums, const groove_draw* cymbals) const
{
    drawn_fill fill;
    if (length_ == 0) return fill;
    const fill_tables& fills = *table_.fills;
    fill.family = &fills.families[family_at(uniform_of(drums()),
                                            std::span(fills.families, static_cast<std::size_t>(fills.family_count)))];
    // Which parts the fill plays at all, and each one's chance at a sixteenth where it does.
    std::array<double, kGrooveParts> presence{};
    for (int p = 0; p < kGrooveParts; ++p) {
        const bool cymbal = is_cymbal_part(static_cast<groove_part>(p));
        if (cymbal && cymbals == nullptr) continue;
        const double share = fill.family->presence[at(p)] / 255.0;
        if (share <= 0.0) continue;
        if (share < 1.0 && uniform_of((cymbal ? *cymbals : drums)()) >= share) continue;
        presence[at(p)] = share;
    }
    const std::array<double, kGrooveParts> scale = busyness(fill, presence);
    for (int s = first_slot(); s < slots_; ++s) {
        const int step = step_of(s);
        int hands = 0;
        bool snare = false;
        for (int p = 0; p < kGrooveParts; ++p) {
            const auto part = static_cast<groove_part>(p);
            if (presence[at(p)] <= 0.0) continue;
            if (is_tom(part) && s < first_tom_slot()) continue;
            const groove_draw& draw = is_cymbal_part(part) ? *cymbals : drums;
            const double c = std::min(fill.family->chance[at(p)][at(step)] / 255.0 / presence[at(p)] * scale[at(p)], 1.0);
            if (c <= 0.0) continue;
            if (c < 1.0 && uniform_of(draw()) >= c) continue;
            if (is_hand_drum(part)) {
                const bool on_snare = is_snare(part);
                if (!(on_snare && snare)) {
                    if (hands == 2) continue;
                    ++hands;
                }
                snare = snare || on_snare;
            }
            fill.strikes[at(p)] |= std::uint64_t{1} << s;
        }
        if (hands == 2)
            for (const groove_part hand : {groove_part::hat, groove_part::ride})
                fill.strikes[at(hand)] &= ~(std::uint64_t{1} << s);
    }
    return fill;
}
