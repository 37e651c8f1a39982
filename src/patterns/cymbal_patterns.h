// The cymbals' patterns: the hi-hat's (or ride's) time, thinned by tiers of slots, resting
// where both hands are on the drums, opened before each fill, and the crash on each new block.
#pragma once

#include <random>
#include <vector>

#include "patterns/drum_patterns.h"
#include "patterns/pattern.h"
#include "patterns/tier_thinning.h"
#include "score/meter.h"
#include "score/slot_line.h"
#include "score/track_plan.h"

inline constexpr char kHatLetter = 'F';     // the time-keeper's strike: closed hi-hat or ride
inline constexpr char kCrashLetter = 'G';

// The hi-hat's tiers: the off-beat slots (tier 0) go before the beats (tier 1), so a thin
// hat still marks the beats. In N/8 the beats are the starts of the meter's groups.
slot_tiers hat_tiers(const meter& measure);

// Rests the time-keeper wherever two of tom 1, tom 2, floor tom and snare strike: both hands
// are on the drums there.
void rest_where_hands_are_busy(pattern& time_keeper, const drum_patterns& drums);

struct time_keeper_patterns {
    pattern phrase, fill;
};

// The time-keeper's phrase and fill, the plan's measures full of kHatLetter, each
// thinned by the hi-hat's density over hat_tiers (the phrase first), then rested where the hands are busy.
time_keeper_patterns make_time_keeper_patterns(const phrase_and_fill& drums, const track_plan& plan,
                                                 std::mt19937& draws);

struct cymbal_lines {
    pattern time_keeper;  // track_length slots: the hi-hat or ride
    pattern crash;
};

// The lines of track_length slots: the time-keeper laid out as the drums are; the crash at
// slot 0 and at the first slot after each fill but the last, with the time-keeper resting
// there; and, with open_hat, the time-keeper's strike on the last off-beat slot before each
// fill made an open one.
cymbal_lines build_cymbal_lines(const time_keeper_patterns& time_keeper, const track_plan& plan, bool open_hat);
