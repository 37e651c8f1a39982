// A styled run's lines: grooves from the generator, fills from the fill generator, and the feel of each strike.
#include "styles/styled_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "patterns/cymbal_patterns.h"
#include "styles/fill_generator.h"
#include "styles/groove_generator.h"
#include "score/random_generator.h"
#include "settings/track_settings.h"

namespace {

constexpr double kFramesPerMillisecond = 44.1;

std::size_t at(auto e) { return static_cast<std::size_t>(e); }

bool strikes(std::uint64_t bits, int slot) { return ((bits >> slot) & 1u) != 0; }

std::int16_t frames_of(double ms)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(ms * kFramesPerMillisecond), -32000L, 32000L));
}

// A line being made: its strikes and, per slot, the part that played it.
struct line_in_making {
    pattern strikes;
    std::vector<std::uint8_t> part;

    explicit line_in_making(std::size_t slots) : strikes(slots, kRest), part(slots, 0) {}
    void set(std::size_t slot, char letter, std::uint8_t by)
    {
        strikes[slot] = letter;
        part[slot] = by;
    }
};

}  // namespace


styled_lines make_styled_lines(style which, const meter& measure, const styled_cymbals& cymbals,
                               std::mt19937& cymbal_draws, bool closing_hit)
{
    const style_table& table = *which.table;
    const groove_draw drums = [] { return static_cast<std::uint32_t>(run_rand()); };
    const groove_draw cymbal_draw = [&cymbal_draws] { return static_cast<std::uint32_t>(cymbal_draws() >> 1); };
    const groove_draw* const cymbals_drawn = cymbals.on ? &cymbal_draw : nullptr;

    groove_generator groove(table, measure, {Density_Bass, Density_Snare, Density_Hats, Density_Toms});
    groove.choose_family(drums);
    const groove_family& family = table.families[groove.family()];
    const fill_generator fills(table, measure, Density_Toms);

    const auto slots = at(track_length);
    const std::size_t all_slots = slots + (closing_hit ? 1 : 0);
    const auto per_measure = at(measure.slots_per_measure());
    const auto measures = at(Number_of_Measures);
    const std::size_t phrase_slots = measures * per_measure;
    const std::size_t block_slots = phrase_slots * at(Number_of_phrase_reps + 1);

    // Where each part plays: the drums on their own lines, the cymbals on theirs or each other's.
    std::vector<line_in_making> lines(9, line_in_making(all_slots));
    enum line_index : std::size_t { kBass, kTom1, kTom2, kFloor, kSnare, kHat, kRide, kPedal, kCrash };
    const std::size_t hand_line = cymbals.hat ? kHat : kRide;  // the time-keeper's: rests at the crashes
    struct part_place {
        std::size_t line;
        char letter;
    };
    const std::array<part_place, kGrooveParts> places = {{
        {kBass, 'A'}, {kSnare, 'E'}, {kSnare, 'E'},
        {cymbals.hat ? kHat : kRide, cymbals.hat ? kHatLetter : kRideLetter},
        {cymbals.ride ? kRide : kHat, cymbals.ride ? kRideLetter : kHatLetter},
        {kPedal, kPedalLetter}, {kTom1, 'B'}, {kTom2, 'C'}, {kFloor, 'D'},
    }};
    // The fill a slot plays, where it plays one: its strikes sound from the fill's tables.
    std::vector<const fill_family*> fill_at(all_slots, nullptr);
    const auto step_at = [&](std::size_t i) {
        const int s = static_cast<int>(i % per_measure);
        return fill_at[i] != nullptr ? fills.step_of(s) : groove.step_of(s);
    };

    // Lays a measure's strikes from slot `from` of it on, the measure starting at `start`. Part
    // order: a strike of a later part on the same line and slot (a ghost under an accent) leaves the
    // earlier's in place. The hi-hat's strikes open with the style's chance (a draw of the cymbals').
    const auto lay = [&](const groove_measure& m, std::size_t start, std::size_t from) {
        for (std::size_t s = from; s < per_measure; ++s) {
            for (std::size_t p = 0; p < kGrooveParts; ++p) {
                if (!strikes(m[p], static_cast<int>(s))) continue;
                line_in_making& line = lines[places[p].line];
                if (line.strikes[start + s] != kRest) continue;
                char letter = places[p].letter;
                const int open = family.open_chance[at(step_at(start + s))];
                if (letter == kHatLetter && p == at(groove_part::hat) && open > 0 &&
                    uniform_of(cymbal_draw()) < open / 255.0)
                    letter = kOpenStrike;
                line.set(start + s, letter, static_cast<std::uint8_t>(p));
            }
        }
    };

    // The grooves: the block's first phrase follows on from measure to measure, every later phrase
    // from the same measure of the phrase before; the fill block's phrase too. Then the fill, over the
    // last slots of the block's last measure, and the kick under the crash on the downbeat it leads
    // into: the next block's, the closing hit's, or in a loop the first.
    std::vector<groove_measure> last(measures);
    bool first = true;
    for (std::size_t block = 0; block < slots; block += block_slots) {
        for (std::size_t rep = 0; rep <= at(Number_of_phrase_reps); ++rep) {
            for (std::size_t j = 0; j < measures; ++j) {
                const groove_measure* previous = first ? (j == 0 ? nullptr : &last[j - 1]) : &last[j];
                const groove_measure m = groove.next_measure(previous, drums, cymbals_drawn);
                last[j] = m;
                lay(m, block + (rep * measures + j) * per_measure, 0);
            }
            first = false;
        }
        if (fills.length() == 0) continue;
        const drawn_fill fill = fills.draw(drums, cymbals_drawn);
        const std::size_t last_measure = block + block_slots - per_measure;
        const auto from = at(fills.first_slot());
        for (std::size_t s = from; s < per_measure; ++s) {
            fill_at[last_measure + s] = fill.family;
            for (std::size_t k = kBass; k < kCrash; ++k) lines[k].set(last_measure + s, kRest, 0);
        }
        lay(fill.strikes, last_measure, from);
        const std::size_t landing = block + block_slots < all_slots ? block + block_slots : 0;
        lines[kBass].set(landing, 'A', static_cast<std::uint8_t>(groove_part::kick));
    }
    if (closing_hit) lines[kBass].set(slots, 'A', static_cast<std::uint8_t>(groove_part::kick));
    if (cymbals.on) {
        // The crash on each block's first slot and on the closing hit, the hands off the hi-hat and
        // the ride there.
        cymbal_lines crashes{lines[hand_line].strikes, pattern(all_slots, kRest)};
        track_plan crash_plan;
        crash_plan.measure = measure;
        crash_plan.answers = track_answers::from_settings();
        place_crashes(crashes, crash_plan, false);
        lines[hand_line].strikes = std::move(crashes.time_keeper);
        lines[kCrash].strikes = std::move(crashes.crash);
        for (std::size_t i = 0; i < all_slots; ++i)
            if (lines[kCrash].strikes[i] != kRest) lines[kHat].strikes[i] = lines[kRide].strikes[i] = kRest;
    }

    styled_lines out;
    out.fill_slots = static_cast<std::size_t>(fills.length());
    // What is printed: the first phrase, and the first block's last phrase as it plays, fill and all.
    const std::size_t fill_phrase = std::min(block_slots, slots) - phrase_slots;
    const auto phrase_at = [&](std::size_t from, std::size_t k) {
        const pattern& line = lines[k].strikes;
        return pattern(line.begin() + static_cast<long>(from), line.begin() + static_cast<long>(from + phrase_slots));
    };
    for (const std::size_t from : {std::size_t{0}, fill_phrase}) {
        drum_patterns& rows = from == 0 ? out.printed.phrase : out.printed.fill;
        rows = {phrase_at(from, kBass), phrase_at(from, kTom1), phrase_at(from, kTom2), phrase_at(from, kFloor),
                phrase_at(from, kSnare)};
    }
    if (cymbals.on) {
        if (cymbals.hat) out.printed_cymbals.emplace_back(phrase_at(0, kHat), phrase_at(fill_phrase, kHat));
        if (cymbals.ride) out.printed_cymbals.emplace_back(phrase_at(0, kRide), phrase_at(fill_phrase, kRide));
        out.printed_cymbals.emplace_back(phrase_at(0, kPedal), phrase_at(fill_phrase, kPedal));
    }

    // How each strike is played, slot by slot.
    groove_feel feel(table, groove.family());
    std::array<styled_line*, 9> made = {&out.drums[0], &out.drums[1], &out.drums[2], &out.drums[3], &out.drums[4],
                                        &out.hat,      &out.ride,     &out.pedal,    &out.crash};
    for (std::size_t k = 0; k < made.size(); ++k) {
        made[k]->velocities.assign(all_slots, 0);
        made[k]->offsets.assign(all_slots, 0);
    }
    for (std::size_t i = 0; i < all_slots; ++i) {
        feel.next_slot(drums);
        const int step = step_at(i);
        for (std::size_t k = 0; k < made.size(); ++k) {
            if (lines[k].strikes[i] == kRest) continue;
            const groove_draw& draw = k < 5 ? drums : cymbal_draw;
            styled_line& line = *made[k];
            if (k == kCrash) {
                line.offsets[i] = out.drums[0].offsets[i];
                line.velocities[i] = static_cast<std::uint8_t>(feel.crash_velocity(draw));
                continue;
            }
            const auto part = static_cast<groove_part>(lines[k].part[i]);
            const int velocity = fill_at[i] != nullptr ? feel.velocity(part, step, draw, *fill_at[i])
                                                       : feel.velocity(part, step, draw);
            line.velocities[i] = static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
            line.offsets[i] = frames_of(feel.offset_ms(part, step, draw, fill_at[i] != nullptr));
        }
    }
    for (std::size_t k = 0; k < made.size(); ++k) made[k]->strikes = std::move(lines[k].strikes);
    return out;
}
