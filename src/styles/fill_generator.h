// A styled run's fills: how long each is, and what it plays, drawn from its style's fill tables.
#pragma once

#include "styles/groove_generator.h"
#include "styles/style_tables.h"
#include "score/meter.h"

// Up to this toms' density the fill is a pickup, from a slot to a beat.
inline constexpr int kPickupDensity = 25;

// The slots a fill takes at the end of its block's last measure: none at the toms' density 0 (the
// groove plays through); up to 25 a pickup that grows to a beat; above, a length of the style's
// fills at the density's percentile, as the other densities play their percentiles of strikes, but
// never less than a beat; the whole measure at 100. Of the fill tables' spans, it is where the fill
// leaves the groove; of their lengths, where its toms come in.
int fill_slots(int toms_density, const meter& measure, const std::array<float, kCountPercentiles>& lengths);

// A fill as drawn: its family, and its strikes per part over the slots of the measure it ends.
struct drawn_fill {
    const fill_family* family = nullptr;
    groove_measure strikes{};
};

class fill_generator {
public:
    // A block's own fill plays as the fill passages do (their spans and chances); a fill inside a
    // groove (inside) as the style's drummers break into one in the course of a groove: its spans, and
    // its snare and toms as busy as theirs.
    enum class kind { block, inside };

    fill_generator(const style_table& table, const meter& measure, int toms_density, kind which = kind::block);

    // The slots each fill takes: fill_slots of the spans (a fill inside a groove's, inside_spans), or
    // none where the style has no fills.
    int length() const { return length_; }
    // The first slot of the measure that the fill plays.
    int first_slot() const { return slots_ - length_; }
    // The first slot where its toms may strike: the fill leads with the snare up to there.
    int first_tom_slot() const { return slots_ - toms_length_; }
    // The sixteenth of the fill tables a slot of the measure plays: the measure's end is theirs, the
    // tables read back from it (and round again in a measure of more than sixteen sixteenths).
    int step_of(int slot) const;

    // A fill drawn afresh: its family (one draw from drums, weighted by the families' shares); then in
    // part order whether it plays each part at all (one draw where the family's presence lies between
    // 0 and 1); then slot by slot over its length, each part it plays in part order (the toms from
    // first_tom_slot on), one draw where the part's chance there lies between 0 and 1 (none at 0 or
    // 1): the drums' parts from drums, the cymbals' from cymbals, which a run without cymbals leaves
    // empty. Two hands: a slot keeps the first two of the snare and the toms that strike there (in
    // part order, the snare's accent and ghost being one drum), and the hi-hat and the ride rest where
    // two do. Inside a groove (but the whole measure's fill) the snare's and the toms' chances are
    // scaled for the fill to be as busy as the style's drummers' fills inside their grooves (busyness).
    drawn_fill draw(const groove_draw& drums, const groove_draw* cymbals) const;

private:
    std::array<double, kGrooveParts> busyness(const drawn_fill& fill, const std::array<double, kGrooveParts>& presence) const;

    const style_table& table_;
    int slots_;
    int length_;
    int toms_length_;
    bool under_groove_;  // a fill inside a groove, shorter than the whole measure: busy as the drummers' are
};
