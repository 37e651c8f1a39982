// The song composer: sections into measures, the styled generator's lines into a score, and the
// sections' marks and print-out.
#include "styles/song_composer.h"

#include <algorithm>

#include "score/random_generator.h"
#include "styles/fill_gaps.h"
#include "styles/styled_composer.h"

namespace {

std::size_t at(auto e) { return static_cast<std::size_t>(e); }

std::uint16_t bit(groove_part part) { return static_cast<std::uint16_t>(1u << at(part)); }

// Most measures of a section printed.
constexpr int kPrintedMeasures = 4;

int held(int density) { return std::clamp(density, 0, 100); }

groove_densities densities_of(const track_answers& a, const song_section& s)
{
    const section_kind& k = *s.kind;
    const int by = s.density_offset;
    return {held(a.kick_density + k.kick + by), held(a.snare_density + k.snare + by),
            held(a.hats_density + k.hats + by), held(a.toms_density + k.toms + by)};
}

// The groove parts a section's words keep: every one where they name no drum; else the drums
// named, with the hands' and the foot's cymbals only where a cymbal word names the time.
std::uint16_t parts_of(const song_section& s)
{
    if (s.drums == 0) return kEveryPart;
    std::uint16_t parts = 0;
    if (s.drums & kKeepKick) parts |= bit(groove_part::kick);
    if (s.drums & kKeepSnare) parts |= bit(groove_part::snare) | bit(groove_part::ghost);
    if (s.drums & kKeepToms) parts |= bit(groove_part::tom1) | bit(groove_part::tom2) | bit(groove_part::floor_tom);
    if (s.time) parts |= bit(groove_part::hat) | bit(groove_part::ride) | bit(groove_part::pedal);
    return parts;
}

// The count: the meter's beats in the last measure of the count-in, every other beat in the
// measure before it where the meter has four beats or more ("one ... two ... one, two, three, four").
std::uint64_t count_of(const meter& measure, bool halved)
{
    std::vector<int> beats;
    for (int s = 0; s < measure.slots_per_measure(); ++s)
        if (measure.is_beat(s)) beats.push_back(s);
    std::uint64_t bits = 0;
    for (std::size_t b = 0; b < beats.size(); ++b)
        if (!halved || beats.size() < 4 || b % 2 == 0) bits |= std::uint64_t{1} << beats[b];
    return bits;
}

// The toms' density that sizes the fill from section `from` into the section after it (none: the
// closing hit).
int fill_into(const track_answers& a, const song_section& from, const song_section* next)
{
    if (next == nullptr) return held(a.toms_density + (from.kind->last ? kFillIntoEndingHit : kFillIntoClosingHit));
    if (next->kind->count_in) return 0;
    return held(a.toms_density + next->kind->fill_into + (next->kind == from.kind ? kFillIntoSameKind : 0));
}

// The measures to the next fill after one: a gap of the drummers' (fill_gap_shares) of 2 measures
// or more, one draw; 0 for one longer than they are counted to.
int next_fill_gap(const groove_draw& draw)
{
    const std::span<const float> shares = fill_gap_shares();
    double total = 0.0;
    for (std::size_t g = 1; g < shares.size(); ++g) total += shares[g];
    const double u = uniform_of(draw()) * total;
    double sum = 0.0;
    for (std::size_t g = 1; g + 1 < shares.size(); ++g) {
        sum += shares[g];
        if (u < sum) return static_cast<int>(g + 1);
    }
    return 0;
}

}  // namespace

song_request request_song(const track_plan& plan, const groove_draw& draw)
{
    song_request song;
    const track_answers& a = plan.answers;
    // The groove each kind that returns last played, by its densities and busyness.
    struct kept {
        const section_kind* kind;
        groove_densities densities;
        int groove;
    };
    std::vector<kept> grooves_of_kinds;
    const auto same = [](const groove_densities& x, const groove_densities& y) {
        return x.kick == y.kick && x.snare == y.snare && x.hats == y.hats && x.toms == y.toms;
    };
    for (std::size_t i = 0; i < plan.form.size(); ++i) {
        const song_section& s = plan.form[i];
        const song_section* next = i + 1 < plan.form.size() ? &plan.form[i + 1] : nullptr;
        if (s.kind->count_in) {
            for (int m = 0; m < s.measures; ++m) {
                song_measure count;
                count.count = count_of(plan.measure, m + 1 < s.measures);
                song.measures.push_back(count);
            }
            continue;
        }
        const groove_densities densities = densities_of(a, s);
        int groove = -1;
        if (s.kind->returns)
            for (const kept& k : grooves_of_kinds)
                if (k.kind == s.kind && same(k.densities, densities)) groove = k.groove;
        if (groove < 0) {
            groove = static_cast<int>(song.grooves.size());
            song.grooves.push_back({densities, s.kind->busier});
            if (s.kind->returns) grooves_of_kinds.push_back({s.kind, densities, groove});
        }
        const std::size_t first = song.measures.size();
        for (int m = 0; m < s.measures; ++m) {
            song_measure measure;
            measure.groove = groove;
            measure.time = s.time.value_or(s.kind->time);
            measure.parts = parts_of(s);
            // A section that plays nothing (every density 0) is not opened by a crash either.
            measure.crash = m == 0 && s.kind->crash &&
                            (densities.kick > 0 || densities.snare > 0 || densities.hats > 0 || densities.toms > 0);
            song.measures.push_back(measure);
        }
        song.measures.back().fill = fill_into(a, s, next);
        // The fill before the section ended the measure before its first; the fill after it ends
        // its last, so the last inside it comes two measures before that at the latest.
        for (int at_fill = -1;;) {
            const int gap = next_fill_gap(draw);
            if (gap == 0 || at_fill + gap > s.measures - 3) break;
            at_fill += gap;
            song.measures[first + static_cast<std::size_t>(at_fill)].fill = held(densities.toms + kFillInsideSection);
        }
    }
    return song;
}

score compose_song(const track_plan& plan, std::mt19937& cymbal_draws)
{
    const song_request song = request_song(plan, [] { return static_cast<std::uint32_t>(run_rand()); });
    styled_lines lines = make_song_lines(plan, song.grooves, song.measures, cymbal_draws);

    // What is printed of each section: its first measures, the drums' rows, then the played
    // cymbals' that keep time and the foot's.
    const auto per_measure = at(plan.measure.slots_per_measure());
    std::vector<printed_section> sections;
    std::vector<section_mark> marks;
    std::size_t first = 0;
    for (const song_section& s : plan.form) {
        const std::size_t slots = per_measure * at(std::min(s.measures, kPrintedMeasures));
        printed_section printed{s.label + " " + std::to_string(s.measures) + ":", {}};
        for (const voice_entry& v : kVoiceTable) {
            if (!(v.role == voice_role::drum || (v.role != voice_role::crash && plan.plays(v.which)))) continue;
            const pattern& line = lines.of(v.which).strikes;
            printed.rows.push_back({v.print_label, pattern(line.begin() + static_cast<long>(first),
                                                           line.begin() + static_cast<long>(first + slots)),
                                    {}});
        }
        sections.push_back(std::move(printed));
        const auto slot = static_cast<std::int64_t>(first);
        marks.push_back({slot, slot * plan.timing.frames_per_slot, s.label});
        first += per_measure * at(s.measures);
    }
    score made = placed_score(plan, std::move(lines));
    made.marks = std::move(marks);
    made.sections = std::move(sections);
    return made;
}
