// The run's patterns. Random numbers are drawn only by thin_out, thin_by_tiers and two_hand_rule, here.
#include "patterns/drum_patterns.h"

#include <algorithm>

#include "patterns/random_generator.h"
#include "settings/track_settings.h"

namespace {

// Each drum of the set thinned uniformly by its group's density, in drum order.
void thin_uniformly(drum_patterns& set)
{
    thin_out(set.bass, Density_Bass);
    thin_out(set.tom1, Density_Toms);
    thin_out(set.tom2, Density_Toms);
    thin_out(set.floor_tom, Density_Toms);
    thin_out(set.snare, Density_Snare);
}

// A style's phrase: the toms rest, the kick and snare lose their tier-0 slots and then thin by
// tiers from the run's generator, the kick before the snare.
void shape_styled_phrase(drum_patterns& phrase, const meter& measure, style which)
{
    const auto draw = [] { return run_rand(); };
    for (pattern* tom : {&phrase.tom1, &phrase.tom2, &phrase.floor_tom}) std::fill(tom->begin(), tom->end(), kRest);
    const slot_tiers kick = style_tiers(which, style_part::kick, measure);
    const slot_tiers snare = style_tiers(which, style_part::snare, measure);
    clear_tier_zero(phrase.bass, kick);
    thin_by_tiers(phrase.bass, Density_Bass, kick, draw);
    clear_tier_zero(phrase.snare, snare);
    thin_by_tiers(phrase.snare, Density_Snare, snare, draw);
}

}  // namespace

phrase_and_fill make_shaped_patterns(const meter& measure, style which)
{
    const std::size_t slots =
        static_cast<std::size_t>(Number_of_Measures) * static_cast<std::size_t>(measure.slots_per_measure());
    const drum_patterns full{pattern(slots, 'A'), pattern(slots, 'B'), pattern(slots, 'C'), pattern(slots, 'D'),
                             pattern(slots, 'E')};
    phrase_and_fill p{full, full};
    if (clears_bass_off_beats(which)) clear_off_beats(p.phrase.bass, measure);
    clear_off_beats(p.fill.bass, measure);
    if (which == style::random)
        thin_uniformly(p.phrase);
    else
        shape_styled_phrase(p.phrase, measure, which);
    // Fills stay free in every style: uniform thinning.
    thin_uniformly(p.fill);
    two_hand_rule(p.phrase.tom1, p.phrase.tom2, p.phrase.floor_tom, p.phrase.snare);
    two_hand_rule(p.fill.tom1, p.fill.tom2, p.fill.floor_tom, p.fill.snare);
    return p;
}

drum_patterns build_drum_lines(const phrase_and_fill& p, const meter& measure)
{
    const int per_measure = measure.slots_per_measure();
    const std::size_t slots = static_cast<std::size_t>(track_length);
    drum_patterns lines{pattern(slots, kRest), pattern(slots, kRest), pattern(slots, kRest), pattern(slots, kRest),
                        pattern(slots, kRest)};
    build_drum_line(lines.bass, p.phrase.bass, p.fill.bass, per_measure);
    build_drum_line(lines.tom1, p.phrase.tom1, p.fill.tom1, per_measure);
    build_drum_line(lines.tom2, p.phrase.tom2, p.fill.tom2, per_measure);
    build_drum_line(lines.floor_tom, p.phrase.floor_tom, p.fill.floor_tom, per_measure);
    build_drum_line(lines.snare, p.phrase.snare, p.fill.snare, per_measure);
    return lines;
}
