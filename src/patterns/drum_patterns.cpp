// The run's patterns. Random numbers are drawn only by thin_out and two_hand_rule, here.
#include "patterns/drum_patterns.h"

#include <algorithm>

#include "score/random_generator.h"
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

// Number_of_Measures measures of the meter, each drum full of its letter.
drum_patterns full_patterns(const meter& measure)
{
    const std::size_t slots =
        static_cast<std::size_t>(Number_of_Measures) * static_cast<std::size_t>(measure.slots_per_measure());
    return {pattern(slots, 'A'), pattern(slots, 'B'), pattern(slots, 'C'), pattern(slots, 'D'), pattern(slots, 'E')};
}

}  // namespace

phrase_and_fill make_shaped_patterns(const meter& measure)
{
    const drum_patterns full = full_patterns(measure);
    phrase_and_fill p{full, full};
    clear_off_beats(p.phrase.bass, measure);
    clear_off_beats(p.fill.bass, measure);
    thin_uniformly(p.phrase);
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

namespace {

// The drums' members in drum order, which is the voice table's.
constexpr pattern drum_patterns::*kByVoice[kDrumVoices] = {&drum_patterns::bass, &drum_patterns::tom1,
                                                           &drum_patterns::tom2, &drum_patterns::floor_tom,
                                                           &drum_patterns::snare};

}  // namespace

pattern& drum_patterns::of(voice which) { return this->*kByVoice[static_cast<std::size_t>(which)]; }
const pattern& drum_patterns::of(voice which) const { return this->*kByVoice[static_cast<std::size_t>(which)]; }
