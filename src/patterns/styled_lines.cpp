// A styled run's lines: grooves from the generator, fills as without a style, and the feel of each strike.
#include "patterns/styled_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "patterns/cymbal_patterns.h"
#include "patterns/groove_generator.h"
#include "patterns/random_generator.h"
#include "settings/track_settings.h"

namespace {

constexpr double kFramesPerMillisecond = 44.1;
constexpr std::uint8_t kFillPart = 0xff;  // a strike of the fill, whose velocity rises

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

pattern spread_to_sixteenths(const pattern& eighths)
{
    pattern p(2 * eighths.size(), kRest);
    for (std::size_t i = 0; i < eighths.size(); ++i) p[2 * i] = eighths[i];
    return p;
}

styled_lines make_styled_lines(style which, const meter& measure, const styled_cymbals& cymbals,
                               std::mt19937& cymbal_draws)
{
    const style_table& table = *which.table;
    const groove_draw drums = [] { return static_cast<std::uint32_t>(run_rand()); };
    const groove_draw cymbal_draw = [&cymbal_draws] { return static_cast<std::uint32_t>(cymbal_draws() >> 1); };

    // The fill, on the eighths of the meter, then on its sixteenths.
    meter eighths = measure;
    eighths.sixteenths = false;
    const drum_patterns fill8 = make_fill_patterns(eighths);
    pattern time_fill;
    if (cymbals.on) time_fill = spread_to_sixteenths(make_time_keeper_fill(fill8, eighths, cymbal_draws));
    const std::array<pattern, 5> fill = {spread_to_sixteenths(fill8.bass), spread_to_sixteenths(fill8.tom1),
                                         spread_to_sixteenths(fill8.tom2), spread_to_sixteenths(fill8.floor_tom),
                                         spread_to_sixteenths(fill8.snare)};

    groove_generator groove(table, measure, {Density_Bass, Density_Snare, Density_Hats, Density_Toms});
    groove.choose_family(drums);
    const groove_family& family = table.families[groove.family()];

    const auto slots = at(track_length);
    const auto per_measure = at(measure.slots_per_measure());
    const auto measures = at(Number_of_Measures);
    const std::size_t phrase_slots = measures * per_measure;
    const std::size_t block_slots = phrase_slots * at(Number_of_phrase_reps + 1);

    // Where each part plays: the drums on their own lines, the cymbals on theirs or each other's.
    std::vector<line_in_making> lines(9, line_in_making(slots));
    enum line_index : std::size_t { kBass, kTom1, kTom2, kFloor, kSnare, kHat, kRide, kPedal, kCrash };
    const std::size_t hand_line = cymbals.hat ? kHat : kRide;  // the time-keeper's: fills, crashes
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

    // The grooves: the block's first phrase follows on from measure to measure, every later phrase
    // from the same measure of the phrase before.
    std::vector<groove_measure> last(measures);
    bool first = true;
    for (std::size_t block = 0; block < slots; block += block_slots) {
        for (std::size_t rep = 0; rep < at(Number_of_phrase_reps); ++rep) {
            for (std::size_t j = 0; j < measures; ++j) {
                const groove_measure* previous = first ? (j == 0 ? nullptr : &last[j - 1]) : &last[j];
                const groove_measure m = groove.next_measure(previous, drums, cymbals.on ? &cymbal_draw : nullptr);
                last[j] = m;
                const std::size_t start = block + (rep * measures + j) * per_measure;
                // Part order: a strike of a later part on the same line and slot (a ghost under an
                // accent) leaves the earlier's in place.
                for (std::size_t s = 0; s < per_measure; ++s) {
                    for (std::size_t p = 0; p < kGrooveParts; ++p) {
                        if (!strikes(m[p], static_cast<int>(s))) continue;
                        line_in_making& line = lines[places[p].line];
                        if (line.strikes[start + s] != kRest) continue;
                        char letter = places[p].letter;
                        const int open = family.open_chance[at(groove.step_of(static_cast<int>(s)))];
                        if (letter == kHatLetter && p == at(groove_part::hat) && open > 0 &&
                            uniform_of(cymbal_draw()) < open / 255.0)
                            letter = kOpenStrike;
                        line.set(start + s, letter, static_cast<std::uint8_t>(p));
                    }
                }
            }
            first = false;
        }
        const std::size_t fill_start = block + block_slots - phrase_slots;
        for (std::size_t s = 0; s < phrase_slots && fill_start + s < slots; ++s) {
            for (std::size_t d = 0; d < 5; ++d) lines[d].set(fill_start + s, fill[d][s], kFillPart);
            for (const std::size_t c : {kHat, kRide, kPedal}) lines[c].set(fill_start + s, kRest, kFillPart);
            if (cymbals.on && time_fill[s] != kRest)
                lines[hand_line].set(fill_start + s, hand_line == kHat ? kHatLetter : kRideLetter, kFillPart);
        }
    }
    if (cymbals.on) {
        // The crash on each block's first slot, the hands off the hi-hat and the ride there; the
        // open hat leading into each fill.
        cymbal_lines crashes{lines[hand_line].strikes, pattern(slots, kRest)};
        place_crashes(crashes, measure, cymbals.hat);
        lines[hand_line].strikes = std::move(crashes.time_keeper);
        lines[kCrash].strikes = std::move(crashes.crash);
        for (std::size_t i = 0; i < slots; ++i)
            if (lines[kCrash].strikes[i] != kRest) lines[kHat].strikes[i] = lines[kRide].strikes[i] = kRest;
    }

    styled_lines out;
    // What is printed: the first phrase and the fill.
    const auto first_phrase = [&](const pattern& line) { return pattern(line.begin(), line.begin() + phrase_slots); };
    out.printed = {{first_phrase(lines[kBass].strikes), first_phrase(lines[kTom1].strikes),
                    first_phrase(lines[kTom2].strikes), first_phrase(lines[kFloor].strikes),
                    first_phrase(lines[kSnare].strikes)},
                   {fill[0], fill[1], fill[2], fill[3], fill[4]}};
    if (cymbals.on) {
        const pattern rests(phrase_slots, kRest);
        if (cymbals.hat) out.printed_cymbals.emplace_back(first_phrase(lines[kHat].strikes), time_fill);
        if (cymbals.ride)
            out.printed_cymbals.emplace_back(first_phrase(lines[kRide].strikes), cymbals.hat ? rests : time_fill);
        out.printed_cymbals.emplace_back(first_phrase(lines[kPedal].strikes), rests);
    }

    // How each strike is played, slot by slot.
    groove_feel feel(table, groove.family());
    std::array<styled_line*, 9> made = {&out.drums[0], &out.drums[1], &out.drums[2], &out.drums[3], &out.drums[4],
                                        &out.hat,      &out.ride,     &out.pedal,    &out.crash};
    for (std::size_t k = 0; k < made.size(); ++k) {
        made[k]->velocities.assign(slots, 0);
        made[k]->offsets.assign(slots, 0);
    }
    // The fill's toms sound from the toms' figures, its other strikes from their drum's.
    const groove_part fill_parts[9] = {groove_part::kick, groove_part::tom1, groove_part::tom2, groove_part::floor_tom,
                                       groove_part::snare, groove_part::hat, groove_part::ride, groove_part::pedal,
                                       groove_part::kick};
    for (std::size_t i = 0; i < slots; ++i) {
        feel.next_slot(drums);
        const line_place place = place_in_line(i, measure);
        const int step = groove.step_of(static_cast<int>(i % per_measure));
        for (std::size_t k = 0; k < made.size(); ++k) {
            if (lines[k].strikes[i] == kRest) continue;
            const groove_draw& draw = k < 5 ? drums : cymbal_draw;
            styled_line& line = *made[k];
            int velocity = 0;
            groove_part part = fill_parts[k];
            if (k == kCrash) {
                velocity = feel.crash_velocity(draw);
                line.offsets[i] = out.drums[0].offsets[i];
                line.velocities[i] = static_cast<std::uint8_t>(velocity);
                continue;
            }
            if (lines[k].part[i] == kFillPart) {
                velocity = k < 5 ? fill_velocity(place.index, place.length) - static_cast<int>(draw() % (kFillSpread + 1))
                                 : feel.velocity(part, step, draw);
            } else {
                part = static_cast<groove_part>(lines[k].part[i]);
                velocity = feel.velocity(part, step, draw);
            }
            line.velocities[i] = static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
            line.offsets[i] = frames_of(feel.offset_ms(part, step, draw));
        }
    }
    for (std::size_t k = 0; k < made.size(); ++k) made[k]->strikes = std::move(lines[k].strikes);
    return out;
}
