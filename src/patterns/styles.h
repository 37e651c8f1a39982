// Styles: the tiers of a genre's grooves, per drum and slot of a measure, that thinning follows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "patterns/tier_thinning.h"
#include "settings/meter.h"

enum class style { random, rock, halftime, disco, funk, shuffle };

// The parts of the kit a style gives tiers to; the toms play only in fills.
enum class style_part { kick, snare, hat };

// The style of that name ("rock"); nothing for any other text.
std::optional<style> parse_style(std::string_view name);

// "random, rock, halftime, disco, funk, shuffle".
std::string style_names();

// The name of a style.
std::string_view style_name(style which);

// A tier from 0 (never in a phrase) to 3 (the backbone) for each slot of a measure of the
// meter. 4/4, 3/4 and 6/8 have tables of their own; other meters give the beats tier 2 and
// the off-beats tier 1, the kick's first beat and the snare's last beat tier 3; the hat takes
// the tiers of 4/4's first beat and off-beat on every beat and off-beat.
// random has no tiers: an empty list.
slot_tiers style_tiers(style which, style_part part, const meter& measure);

// Whether the bass drum's off-beats are cleared, as they are without a style; funk and disco
// let the kick strike off the beat where their tiers say so.
bool clears_bass_off_beats(style which);

// Whether the hi-hat opens on the off-beats of tier 3 in the phrase (disco's open hat).
bool opens_hat_on_off_beats(style which);

// Whether the snare's strikes of tier 1 are ghost notes (funk's).
bool ghosts_on_snare(style which);

// A fixed offset per drum, in milliseconds, negative ahead of the beat: where players put it.
struct style_feel {
    int kick_ms = 0, snare_ms = 0, hat_ms = 0;
};
style_feel feel_of(style which);

// The swing a style plays when --swing is not given; nothing for straight eighths.
std::optional<double> style_swing(style which);
