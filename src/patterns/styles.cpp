// The styles' tier tables: the one place that says which slots a genre keeps as a phrase thins.
#include "patterns/styles.h"

#include <array>

namespace {

// A measure's tiers, a digit per eighth-note slot: "30102010" is 1 & 2 & 3 & 4 & in 4/4.
struct measure_tiers {
    std::string_view kick, snare, hat;
};

struct style_entry {
    style which;
    std::string_view name;
    measure_tiers four_four, three_four, six_eight;
    bool clears_bass_off_beats;
    bool opens_hat_on_off_beats;
    std::optional<double> swing;
    bool ghost_snare;  // the snare's tier-1 strikes are ghost notes
    style_feel feel;
};

// The feel: the kick on the beat in every style; the snare lays back (most in halftime, a few
// milliseconds behind the beat) but for funk's, which pushes, and disco's hat leans ahead.
// 4/4: 1 & 2 & 3 & 4 & ; 3/4: 1 & 2 & 3 & ; 6/8: the six eighths, beats on 1 and 4.
// The kick's off-beats are cleared in rock, halftime and shuffle whatever their digit says.
constexpr std::array<style_entry, 5> kStyles{{
    {style::rock, "rock",
     {"30102010", "01310131", "32323232"},
     {"300010", "012131", "323232"},
     {"300100", "011311", "322322"},
     true, false, std::nullopt, false, {0, 2, 0}},
    // The snare's backbone on beat 3 alone: a groove at half the tempo.
    {style::halftime, "halftime",
     {"30100020", "01013101", "31313131"},
     {"301000", "010131", "313131"},
     {"300000", "001301", "311311"},
     true, false, std::nullopt, false, {0, 6, 0}},
    // Four on the floor, the snare on 2 and 4, the open hat on every off-beat.
    {style::disco, "disco",
     {"30313031", "00300131", "23232323"},
     {"303031", "003031", "232323"},
     {"301301", "000301", "232232"},
     false, true, std::nullopt, false, {0, 0, -3}},
    // The kick around the beat, ghost notes on the snare's free slots.
    {style::funk, "funk",
     {"31021201", "01311131", "32323232"},
     {"310212", "011131", "323232"},
     {"312021", "011311", "322322"},
     false, false, std::nullopt, true, {0, -2, -1}},
    // rock's tiers with triplet swing.
    {style::shuffle, "shuffle",
     {"30102010", "01310131", "32323232"},
     {"300010", "012131", "323232"},
     {"300100", "011311", "322322"},
     true, false, 66.7, false, {0, 3, 0}},
}};

const style_entry* entry_of(style which)
{
    for (const style_entry& e : kStyles)
        if (e.which == which) return &e;
    return nullptr;
}

slot_tiers from_digits(std::string_view digits)
{
    slot_tiers tiers;
    for (char c : digits) tiers.push_back(c - '0');
    return tiers;
}

std::string_view digits_of(const measure_tiers& m, style_part part)
{
    switch (part) {
    case style_part::kick: return m.kick;
    case style_part::snare: return m.snare;
    default: return m.hat;
    }
}

// Kick and snare: beats 2, off-beats 1, the kick's first beat and the snare's last beat 3.
// The hat: the tiers of the first beat and off-beat of 4/4 on every beat and off-beat.
slot_tiers fallback_tiers(const style_entry& e, style_part part, const meter& measure)
{
    const int slots = measure.slots_per_measure();
    slot_tiers tiers(static_cast<std::size_t>(slots));
    int last_beat = 0;
    for (int i = 0; i < slots; ++i) {
        const bool beat = measure.is_beat(i);
        if (beat) last_beat = i;
        if (part == style_part::hat)
            tiers[static_cast<std::size_t>(i)] = e.four_four.hat[beat ? 0 : 1] - '0';
        else
            tiers[static_cast<std::size_t>(i)] = beat ? 2 : 1;
    }
    if (part == style_part::kick) tiers[0] = 3;
    if (part == style_part::snare) tiers[static_cast<std::size_t>(last_beat)] = 3;
    return tiers;
}

}  // namespace

std::optional<style> parse_style(std::string_view name)
{
    if (name == "random") return style::random;
    for (const style_entry& e : kStyles)
        if (e.name == name) return e.which;
    return std::nullopt;
}

std::string style_names()
{
    std::string names = "random";
    for (const style_entry& e : kStyles) names += ", " + std::string(e.name);
    return names;
}

std::string_view style_name(style which)
{
    const style_entry* e = entry_of(which);
    return e ? e->name : "random";
}

slot_tiers style_tiers(style which, style_part part, const meter& measure)
{
    const style_entry* e = entry_of(which);
    if (e == nullptr) return {};
    if (measure == kFourFour) return from_digits(digits_of(e->four_four, part));
    if (measure == meter{3, 4}) return from_digits(digits_of(e->three_four, part));
    if (measure == meter{6, 8}) return from_digits(digits_of(e->six_eight, part));
    return fallback_tiers(*e, part, measure);
}

bool clears_bass_off_beats(style which)
{
    const style_entry* e = entry_of(which);
    return e == nullptr || e->clears_bass_off_beats;
}

bool opens_hat_on_off_beats(style which)
{
    const style_entry* e = entry_of(which);
    return e != nullptr && e->opens_hat_on_off_beats;
}

bool ghosts_on_snare(style which)
{
    const style_entry* e = entry_of(which);
    return e != nullptr && e->ghost_snare;
}

style_feel feel_of(style which)
{
    const style_entry* e = entry_of(which);
    return e ? e->feel : style_feel{};
}

std::optional<double> style_swing(style which)
{
    const style_entry* e = entry_of(which);
    return e ? e->swing : std::nullopt;
}
