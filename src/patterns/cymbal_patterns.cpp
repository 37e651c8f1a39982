// The cymbals' patterns. Every random draw comes from the cymbals' own generator, so the drums'
// draws from rand() stay as they are without cymbals.
#include "patterns/cymbal_patterns.h"

#include <algorithm>
#include <cstdint>


slot_tiers hat_tiers(const meter& measure)
{
    slot_tiers tiers(static_cast<std::size_t>(measure.slots_per_measure()));
    for (std::size_t i = 0; i < tiers.size(); ++i) tiers[i] = measure.is_beat(static_cast<int>(i)) ? 1 : 0;
    return tiers;
}

void rest_where_hands_are_busy(pattern& time_keeper, const drum_patterns& drums)
{
    const std::size_t n = std::min({time_keeper.size(), drums.tom1.size(), drums.tom2.size(), drums.floor_tom.size(),
                                    drums.snare.size()});
    for (std::size_t i = 0; i < n; ++i)
        if (number_of_drumstrikes(drums.tom1[i], drums.tom2[i], drums.floor_tom[i], drums.snare[i]) >= 2)
            time_keeper[i] = kRest;
}

namespace {

// The time-keeper's fill alone, thinned and rested as its phrase is.
pattern make_time_keeper_fill(const drum_patterns& fill, const track_plan& plan, std::mt19937& draws)
{
    const std::size_t slots =
        static_cast<std::size_t>(plan.answers.measures) * static_cast<std::size_t>(plan.measure.slots_per_measure());
    pattern p(slots, kHatLetter);
    thin_by_tiers(p, plan.answers.hats_density, hat_tiers(plan.measure), draws);
    rest_where_hands_are_busy(p, fill);
    return p;
}

}  // namespace

time_keeper_patterns make_time_keeper_patterns(const phrase_and_fill& drums, const track_plan& plan,
                                               std::mt19937& draws)
{
    const std::size_t slots =
        static_cast<std::size_t>(plan.answers.measures) * static_cast<std::size_t>(plan.measure.slots_per_measure());
    time_keeper_patterns p{pattern(slots, kHatLetter), pattern()};
    thin_by_tiers(p.phrase, plan.answers.hats_density, hat_tiers(plan.measure), draws);
    p.fill = make_time_keeper_fill(drums.fill, plan, draws);
    rest_where_hands_are_busy(p.phrase, drums.phrase);
    return p;
}

namespace {

// The crashes of build_cymbal_lines, placed on lines whose time-keeper is laid out already.
void place_crashes(cymbal_lines& lines, const track_plan& plan, bool open_hat)
{
    const meter& measure = plan.measure;
    const int per_measure = measure.slots_per_measure();
    const std::size_t slots = lines.crash.size();
    const std::size_t phrase = static_cast<std::size_t>(plan.answers.measures) * static_cast<std::size_t>(per_measure);
    const std::size_t block = phrase * static_cast<std::size_t>(plan.answers.phrase_reps + 1);
    for (std::size_t start = 0; start < slots; start += block) {
        lines.crash[start] = kCrashLetter;
        lines.time_keeper[start] = kRest;
        if (!open_hat) continue;
        // The fill starts one phrase before the block's end; the open hat leads into it.
        const std::size_t fill = start + block - phrase;
        for (std::size_t i = fill; i > start; --i) {
            if (measure.is_beat(static_cast<int>((i - 1) % static_cast<std::size_t>(per_measure)))) continue;
            if (lines.time_keeper[i - 1] != kRest) lines.time_keeper[i - 1] = kOpenStrike;
            break;
        }
    }
}

}  // namespace

cymbal_lines build_cymbal_lines(const time_keeper_patterns& time_keeper, const track_plan& plan, bool open_hat)
{
    const auto slots = static_cast<std::size_t>(plan.answers.track_length);
    cymbal_lines lines{pattern(slots, kRest), pattern(slots, kRest)};
    build_drum_line(lines.time_keeper, time_keeper.phrase, time_keeper.fill, plan.measure.slots_per_measure());
    place_crashes(lines, plan, open_hat);
    return lines;
}
