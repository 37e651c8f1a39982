// Draws a styled track's measures from its style's tables: which parts strike where, and how.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "styles/style_tables.h"
#include "score/meter.h"

// A draw: a number from 0 to 2^31 - 1, from the run's generator or the cymbals' own.
using groove_draw = std::function<std::uint32_t()>;

// The strikes of one measure, a bit per slot (a measure has at most 60 sixteenths), per part.
using groove_measure = std::array<std::uint64_t, kGrooveParts>;

// The answers that steer how often each voice strikes: 0 silent, 1 the backbone, 50 the style's
// median measure, 100 its 95th percentile.
struct groove_densities {
    int kick = 0, snare = 0, hats = 0, toms = 0;
};

// The percentile of the style's measures that a density plays: the density itself up to 50, then
// on to the 95th at 100.
double percentile_of_density(int density);
// A figure given at the percentiles 0, 5, ..., 100, at a percentile between them.
double at_percentile(const std::array<float, kCountPercentiles>& counts, double percentile);

// The density voice a part counts towards.
density_voice voice_of_part(groove_part part);

// Whether a part is one of the cymbals, which draw from the cymbals' own generator.
constexpr bool is_cymbal_part(groove_part part)
{
    return part == groove_part::hat || part == groove_part::ride || part == groove_part::pedal;
}

class groove_generator {
public:
    groove_generator(const style_table& table, const meter& measure, const groove_densities& densities);

    // The family the track grooves in: one draw, weighted by the families' shares. The densities
    // play that family's own percentiles of strikes.
    void choose_family(const groove_draw& draw);
    // Grooves in that family, drawing nothing.
    void use_family(int family);
    int family() const { return family_; }

    // Moves the busyness of the measures drawn from now on by so many percentile points of the style's
    // measures (rounded to a point, within 50 either way), as a drummer's drifts: a density plays its
    // percentile and the points beyond. Draws nothing.
    void set_busyness(double points);

    // A part of a measure: one draw per slot whose chance lies between 0 and 1. Drawn afresh, or
    // following on from a measure before (before: its strikes of the part), each slot holding to
    // what it played there by the style's persistence at its place: its chance leans toward a strike
    // where one was, away where none was, and over many measures it strikes at its own chance still.
    std::uint64_t draw_part(groove_part part, const groove_draw& draw,
                            std::optional<std::uint64_t> before = std::nullopt) const;
    // A part of a measure played as a variation of its groove's (home: its strikes of the part): each
    // slot leaning toward the groove's as far as two variations of it correlate by the place's
    // recurrence, and striking at its own chance still over many grooves. One draw per slot whose
    // chance lies between 0 and 1.
    std::uint64_t vary_part(groove_part part, const groove_draw& draw, std::uint64_t home) const;

    // A measure of the track's own groove: drawn afresh, or following on from the groove's measure
    // before it (previous), part by part; never played as it is, but varied (next_measure). The drums'
    // parts from drums, the cymbals' from cymbals, which a run without cymbals leaves empty.
    groove_measure next_home(const groove_measure* previous, const groove_draw& drums,
                             const groove_draw* cymbals) const;
    // A measure played: the one before it (previous) again whole with the style's chance of that, or
    // else each part its part again with the style's chance of that (one draw), else a variation of
    // its groove's measure (home), or drawn afresh without one; the
    // drums' parts from drums, the cymbals' from cymbals, which a run without cymbals leaves empty
    // (its cymbals stay silent); with cymbals, keep_time holds.
    groove_measure next_measure(const groove_measure* home, const groove_measure* previous, const groove_draw& drums,
                                const groove_draw* cymbals) const;

    // The sixteenth of the style's 4/4 tables that slot of a measure of the meter plays, its
    // slots being sixteenths.
    int step_of(int slot) const { return steps_[static_cast<std::size_t>(slot)]; }
    int slots() const { return static_cast<int>(steps_.size()); }

    // A part's chance of striking at a slot in the family, at the densities given.
    double chance(groove_part part, int slot) const;

    // The strikes of a voice a measure of the family plays on average, at the densities given.
    double expected_strikes(density_voice voice) const;

    const style_table& table() const { return table_; }

    // What a drummer keeps to on the cymbals, held in a measure drawn with them: a swung style's off-beat
    // eighths on its one swing place (a time-keeper's strike on a beat's last sixteenth moves to its
    // off-beat eighth); the family's time-keeper striking time_strikes() times or more (where it strikes
    // fewer, it plays the beats too, and then the eighths); and one of the hands' cymbals keeping time,
    // the time-keeper's, unless the family's drummers keep time on both. Draws nothing. At the hats'
    // density 0 and 1 the measure is left as drawn: silent, or the style's backbone.
    void keep_time(groove_measure& m) const;
    // The strikes that keep time in a measure of the meter: 4 in sixteen sixteenths.
    int time_strikes() const { return (4 * slots() + 8) / kGrooveSteps; }

private:
    // A part of a measure, one draw per slot whose chance lies between 0 and 1, each chance leaning
    // toward toward's strikes by the place's figure in lean (its square root where root), a
    // correlation: none without lean.
    std::uint64_t draw_leaning(groove_part part, const groove_draw& draw, std::uint64_t toward,
                               const step_bytes* lean, bool root) const;
    // The exponents of the densities' voices, their percentiles moved by so many points.
    std::array<double, kDensityVoices> fit_exponents(int points) const;
    // What a voice plays at density 1: the style's backbone for the drums, the kick's and the snare's that
    // its drummers share; the family's time-keeper on the quarter notes, the other hand silent, and the
    // pedal's backbone where the hands keep time.
    std::uint16_t backbone_at_one(density_voice voice) const;
    // A part's chance at a slot, its voice's exponent being this one.
    double chance_at(groove_part part, int slot, double exponent) const;
    double expected_strikes(density_voice voice, double exponent) const;

    const style_table& table_;
    std::vector<int> steps_;
    std::uint64_t beats_ = 0, eighths_ = 0;  // the slots on the tables' beats, and on their eighths
    std::array<int, kDensityVoices> density_{};
    std::array<double, kDensityVoices> exponent_{};
    // The exponents at each busyness from -50 to 50 points, fitted when first asked for.
    static constexpr int kMostBusyness = 50;
    std::vector<std::array<double, kDensityVoices>> busy_exponents_;
    std::vector<bool> busy_fitted_;
    int family_ = 0;
};

// The velocity and timing of each strike: drawn around its part's and sixteenth's figures, with a
// drift from strike to strike as a drummer's has, the kit's shared and each part's own.
class groove_feel {
public:
    groove_feel(const style_table& table, int family);

    // The drummer's level of each part through the track, in part order: three draws each, the drums'
    // from drums and the cymbals' from cymbals (none without them, their level staying the parts' own).
    void draw_levels(const groove_draw& drums, const groove_draw* cymbals);
    // The next velocity drawn repeats, as far as the style's drummers do, the one a measure before it at
    // its place, which lay so many spreads about its level (last_residual() then). Draws nothing.
    void hold(double residual) { held_ = residual; }
    // How many spreads about its part's level the last velocity drawn lay.
    double last_residual() const { return last_residual_; }
    // Moves the kit's shared drift on by a slot: one draw.
    void next_slot(const groove_draw& draw);
    // A velocity from 1 to 127 at a sixteenth of the tables: three draws.
    int velocity(groove_part part, int step, const groove_draw& draw);
    // The same, at a sixteenth of a fill family's tables: the drift runs on through the fill, as
    // closely as the fills' drummers hold a fill's level.
    int velocity(groove_part part, int step, const groove_draw& draw, const fill_family& fill);
    // The crash's velocity from 1 to 127: three draws.
    int crash_velocity(const groove_draw& draw) const;
    // Milliseconds the crash lands after the kick it strikes with, negative ahead: three draws.
    double crash_after_kick_ms(const groove_draw& draw) const;
    // The mean velocities those draw around, from 1 to 127, rounded: no draw.
    int mean_velocity(groove_part part, int step) const;
    int mean_velocity(groove_part part, int step, const fill_family& fill) const;
    int mean_crash_velocity() const;
    // Milliseconds off the grid, negative ahead: three draws. In a fill, around the fills' figures.
    double offset_ms(groove_part part, int step, const groove_draw& draw, bool in_fill = false);

private:
    // rho: the drift's correlation from one strike of the part to the next; share: the drift's share of the
    // variance about the level, the rest each strike's own scatter.
    int velocity_around(groove_part part, double mean, double spread, double rho, double share,
                        const groove_draw& draw);

    const style_table& table_;
    const groove_family& family_;
    double kit_ = 0.0;
    std::array<double, kGrooveParts> level_{};
    std::optional<double> held_;
    double last_residual_ = 0.0;
    std::array<double, kGrooveParts> velocity_drift_{};
    std::array<double, kGrooveParts> timing_drift_{};
};

// A uniform number in [0, 1) from a draw.
inline double uniform_of(std::uint32_t draw) { return static_cast<double>(draw) / 2147483648.0; }

// The family a uniform number u falls in, each family taking its weight's share of [0, 1) in
// turn (the sum in double); the last one where the weights leave u past their sum.
template <class family>
int family_at(double u, std::span<const family> families)
{
    double sum = 0.0;
    for (std::size_t f = 0; f < families.size(); ++f) {
        sum += families[f].weight;
        if (u < sum) return static_cast<int>(f);
    }
    return static_cast<int>(families.size()) - 1;
}

// A number of mean 0 and spread 1 from three draws: the sum of three uniforms, bounded at three
// spreads, which keeps a velocity or an offset from running off as a normal's tail can.
double bounded_normal(const groove_draw& draw);
