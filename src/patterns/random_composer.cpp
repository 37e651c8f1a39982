// The random composer's order of draws, from patterns to strikes.
#include "patterns/random_composer.h"

#include <optional>

#include "patterns/cymbal_patterns.h"
#include "patterns/drum_patterns.h"
#include "score/random_generator.h"
#include "score/strike_placement.h"

// Turns a plan into a score in stages: short patterns first, kept as printable rows, then
// full-length lines, then strikes per voice. Drums draw from run_rand() and cymbals from
// cymbal_draws, so moving a drawing call shifts the later draws of its own generator.
score compose_random(const track_plan& plan, std::mt19937& cymbal_draws)
{
    const meter& measure = plan.measure;
    const phrase_and_fill patterns = make_shaped_patterns(measure);
    // Stays empty when the plan has no cymbals; the cymbal steps below are then skipped and
    // cymbal_draws does not advance.
    std::optional<time_keeper_patterns> time_keeper;
    if (plan.cymbals) time_keeper = make_time_keeper_patterns(patterns, plan, cymbal_draws);

    score made;
    made.frames = plan.timing.track_frames;
    for (int k = 0; k < kDrumVoices; ++k) {
        const auto which = static_cast<voice>(k);
        made.rows.push_back({voice_of(which).print_label, patterns.phrase.of(which), patterns.fill.of(which)});
    }
    const voice keeper = plan.time_keeper();
    if (time_keeper) made.rows.push_back({voice_of(keeper).print_label, time_keeper->phrase, time_keeper->fill});

    const drum_patterns drums = build_drum_lines(patterns, measure);
    const auto drum_draw = [] { return static_cast<unsigned>(run_rand()); };
    // The list's order decides which draws each drum gets, so reordering it changes the strikes
    // for a given seed.
    for (const voice which : {voice::bass, voice::tom1, voice::tom2, voice::snare, voice::floor_tom})
        made.of(which) = place_strikes(drums.of(which), plan, {}, drum_draw);
    if (time_keeper) {
        const cymbal_lines cymbals = build_cymbal_lines(*time_keeper, plan, keeper == voice::hihat);
        // Captured by reference: a copy would replay the time-keeper's numbers for the crash.
        const auto cymbal_draw = [&cymbal_draws] { return static_cast<std::uint32_t>(cymbal_draws()); };
        made.of(keeper) = place_strikes(cymbals.time_keeper, plan, {}, cymbal_draw);
        made.of(voice::crash) = place_strikes(cymbals.crash, plan, {}, cymbal_draw);
    }
    return made;
}
