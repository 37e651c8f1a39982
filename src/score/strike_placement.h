// Lays a line of slots onto frames: where each strike starts, drawing the jitter and the variant.
#pragma once

#include <algorithm>
#include <cstdint>

#include "score/dynamics.h"
#include "score/score.h"
#include "score/slot_line.h"
#include "score/track_plan.h"
#include "score/track_timing.h"

// How a style plays a line's strikes: at the velocities given, each playing the variant of its
// loudness, and off the grid by the offsets given, which take the jitter's place. Without
// velocities every strike plays a drawn variant as recorded. With the mean velocity of each
// strike's place, the humanize amount scales how far each strike lies from its place and from
// that mean (see humanized_offset and humanized_velocity): 1 as drawn, 0 on the place at the mean.
struct strike_dynamics {
    const velocity_line* velocities = nullptr;
    const offset_line* offsets = nullptr;  // frames added to each slot's start; negative: ahead
    const velocity_line* means = nullptr;  // each slot's place's mean velocity; none: velocities as drawn
    double humanize = 1.0;                 // the amount the offsets and velocities stray by
    const velocity_line* floors = nullptr;  // the quietest each slot's strike may sound at; none: 1
};

// Where a slot line's strikes start on a track of timing's frames, drawing through draw() (a
// non-negative value, reduced by the remainder) the jitter for every strike but slot 0's and
// then the variant. A strike whose start falls past the track's end is dropped. With swing
// above 50 percent every odd slot starts swing_delay_frames later; the jitter moves it from
// there, and the draws are the same (in sixteenths, see swing_shift). With velocities the
// variant draw gives way to the velocity's rank; with offsets as well, there is no draw, and
// the strikes are put in start order. Without velocities the line's first slots_limit slots
// are laid; a styled line is laid whole, a closing hit after the last block included.
template <class Draw>
strike_line place_strikes(const pattern& line, const track_timing& timing, int slots_per_quarter,
                          double swing_percent, const strike_dynamics& dynamics, std::int64_t slots_limit, Draw draw)
{
    strike_line placed;
    const std::int64_t frames = timing.track_frames;
    const int swing_delay = swing_delay_frames(swing_percent, timing.frames_per_slot * slots_per_quarter / 2);
    const velocity_line* const velocities = dynamics.velocities;
    const offset_line* const offsets = dynamics.offsets;
    const std::int64_t slots = velocities != nullptr ? static_cast<std::int64_t>(line.size())
                                                     : std::min<std::int64_t>(slots_limit, static_cast<std::int64_t>(line.size()));
    for (std::int64_t i = 0; i < slots; ++i) {
        if (line[i] == kRest) continue;
        const std::int64_t nominal_start = i * timing.frames_per_slot + swing_shift(i, slots_per_quarter, swing_delay);
        std::int64_t start = 0;
        if (offsets != nullptr) {
            const int drawn = static_cast<std::size_t>(i) < offsets->size() ? (*offsets)[i] : 0;
            start = nominal_start + humanized_offset(drawn, dynamics.humanize);
        } else if (nominal_start != 0) {
            const auto k = static_cast<int>(draw() % 100);
            start = static_cast<std::int64_t>((k / 100.0) * timing.jitter_range - timing.jitter_range / 2.0 +
                                              static_cast<double>(nominal_start));
        }
        const int open = line[i] == kOpenStrike ? kOpenVariants : 0;
        if (velocities == nullptr) {
            const int variant = static_cast<int>(draw() % 5) + open;
            if (start < 0 || start >= frames) continue;
            placed.push_back({static_cast<std::int32_t>(start), static_cast<std::int16_t>(variant)});
            continue;
        }
        // A strike cannot come before the track's first frame: it stays there.
        start = std::max<std::int64_t>(0, start);
        const auto at = static_cast<std::size_t>(i);
        const int drawn = at < velocities->size() ? (*velocities)[at] : 0;
        if (start >= frames || drawn == 0) continue;
        const velocity_line* const means = dynamics.means;
        const velocity_line* const floors = dynamics.floors;
        const int floor = floors != nullptr && at < floors->size() ? (*floors)[at] : 1;
        const int velocity = means != nullptr && at < means->size()
                                 ? humanized_velocity((*means)[at], drawn, dynamics.humanize, floor)
                                 : drawn;
        placed.push_back({static_cast<std::int32_t>(start), static_cast<std::int16_t>(open + layer_of_velocity(velocity)),
                          static_cast<std::int16_t>(velocity)});
    }
    // Offsets as wide as a drummer's can move a strike past its neighbour's.
    if (offsets != nullptr)
        std::stable_sort(placed.begin(), placed.end(),
                         [](const strike& a, const strike& b) { return a.start_frame < b.start_frame; });
    return placed;
}

// A composer's line laid onto the plan's track: its timing, grid, swing and drum line length.
template <class Draw>
strike_line place_strikes(const pattern& line, const track_plan& plan, const strike_dynamics& dynamics, Draw draw)
{
    return place_strikes(line, plan.timing, plan.slots_per_quarter(), plan.swing, dynamics, plan.answers.track_length,
                         draw);
}
