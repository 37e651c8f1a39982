// The learned style tables: what a style's drummers play, per part of the kit and sixteenth of a 4/4 measure.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// The parts a groove is drawn in: the snare's accents and its ghost notes vary apart.
enum class groove_part { kick, snare, ghost, hat, ride, pedal, tom1, tom2, floor_tom };
inline constexpr int kGrooveParts = 9;
inline constexpr int kGrooveSteps = 16;  // the sixteenths of a 4/4 measure

// The voices whose strike counts a density steers: the kick, the snare (accents and ghosts), the hi-hat, the
// ride, the pedal hi-hat and the toms (all three).
enum class density_voice { kick, snare, hat, ride, pedal, toms };
inline constexpr int kDensityVoices = 6;
inline constexpr int kCountPercentiles = 21;  // the counts at percentiles 0, 5, ..., 100

using step_bytes = std::array<std::uint8_t, kGrooveSteps>;
using step_tenths = std::array<std::int16_t, kGrooveSteps>;

// One family of a style's measures (a groove its drummers keep coming back to): the chance of a strike, in
// 255ths, and the velocity's mean and spread, per part and sixteenth.
struct groove_family {
    float weight;  // its share of the style's measures
    std::array<step_bytes, kGrooveParts> chance;
    std::array<step_bytes, kGrooveParts> velocity;
    std::array<step_bytes, kGrooveParts> velocity_spread;
    // The strikes of each density voice in the family's measures, at their percentiles.
    std::array<std::array<float, kCountPercentiles>, kDensityVoices> count_percentiles;
    // What density 1 plays, a bit per sixteenth: the kick's likeliest strike, the snare's two, the
    // time-keeper's quarter notes, the pedal's two; none for a voice the family mostly leaves out.
    std::array<std::uint16_t, kDensityVoices> backbone;
    step_bytes open_chance;  // in 255ths: of the hi-hat's strikes, how many are open
    // The part it keeps time on (the hi-hat, the ride or the pedal; -1: none, the family keeping no
    // time), and whether its drummers keep time on the hi-hat and the ride at once.
    std::int8_t time_keeper;
    bool keeps_both;
};

// One family of a style's fills (a figure its drummers keep coming back to), over the measure whose end the
// fill leads out of: the chance of a strike, in 255ths, and the velocity's mean and spread, per part and sixteenth.
struct fill_family {
    float weight;  // its share of the fills
    std::array<step_bytes, kGrooveParts> chance;
    std::array<step_bytes, kGrooveParts> velocity;
    std::array<step_bytes, kGrooveParts> velocity_spread;
    // In 255ths, the share of its fills that play a part at all: a fill that plays the part strikes at
    // each sixteenth with the chance there over this share.
    std::array<std::uint8_t, kGrooveParts> presence;
};

// A style's fills (or every style's, pooled).
struct fill_tables {
    const fill_family* families;
    int family_count;
    // Their lengths in sixteenths, at their percentiles 0, 5, ..., 100: from a passage's first strike to
    // the measure's end, and from its first tom.
    std::array<float, kCountPercentiles> spans;
    std::array<float, kCountPercentiles> lengths;
    // Where their strikes lie against the grid, as a style's offset and offset_spread are the grooves'.
    std::array<step_tenths, kGrooveParts> offset;
    std::array<step_tenths, kGrooveParts> offset_spread;
    // Drift within a fill, as a style's velocity_drift and part_drift are within its grooves.
    std::array<float, kGrooveParts> velocity_drift;
    std::array<float, kGrooveParts> timing_drift;
    // How busy the fills inside a groove are: the snare's strikes a sixteenth over the fills that strike it, and the
    // toms' from their first tom over the fills that play one. 0: the families' own chances, unscaled.
    float snare_rate;
    float tom_rate;
    // The lengths of the fills the style's drummers break into inside a groove, as spans and lengths
    // are the passages': from where the fill leaves the groove to the measure's end, and from its first
    // tom.
    std::array<float, kCountPercentiles> inside_spans;
    std::array<float, kCountPercentiles> inside_lengths;
};

struct style_table {
    const char* name;
    float swing_percent;  // the share of a beat its first eighth takes; 50 is straight
    const groove_family* families;
    int family_count;
    // Where a strike lies against the grid, in tenths of a millisecond, negative ahead: mean and spread.
    std::array<step_tenths, kGrooveParts> offset;
    std::array<step_tenths, kGrooveParts> offset_spread;
    // The share of measures that play the last measure again whole. A track's own groove, a measure for
    // each of its phrase's, each following on from the one before: how far each place of each part holds
    // on to what it played there (persistence, in 255ths). And each measure played a variation of its
    // groove's: how far a place's strikes in two variations correlate (recurrence, in 255ths; the data's
    // strikes about their family's chance in measures two, four and eight apart).
    float keep_whole;
    // Of the other measures, the share in which a part plays its last measure's again note for note,
    // beyond what its places' correlation from measure to measure gives.
    std::array<float, kGrooveParts> keep;
    std::array<step_bytes, kGrooveParts> persistence;
    std::array<step_bytes, kGrooveParts> recurrence;
    // Drift: the lag-one correlation of a part's velocities about its level; the share of the timing's variance that the
    // whole kit shares and that drift's correlation from one sixteenth to the next; each part's own.
    std::array<float, kGrooveParts> velocity_drift;
    float kit_drift_share;
    float kit_drift;
    // The crash's velocity, mean and spread: where a section starts, as the style's drummers strike it.
    float crash_velocity;
    float crash_velocity_spread;
    std::array<float, kGrooveParts> part_drift;
    // The fills: the style's own where the data holds enough of them, else every style's pooled; none
    // where the data holds no fill at all.
    const fill_tables* fills;
    // The quietest strike a part plays, the 2nd percentile of the style's velocities; and of its downbeat
    // crashes, the floor of a crash and of the kick that lands after a fill and ends the track.
    std::array<std::uint8_t, kGrooveParts> velocity_floor;
    std::uint8_t landing_floor;
    // How often the style's drummers crash on a downbeat: after a fill, and elsewhere.
    float crash_after_fill;
    float crash_on_downbeat;
    // What density 1 plays on the drums, a bit per sixteenth per density voice (the cymbals' none: the
    // family's time-keeper plays the quarter notes): the kick's and the snare's places that the style's
    // drummers strike in most of their measures.
    std::array<std::uint16_t, kDensityVoices> backbone;
    // The tempos its drummers played at, in beats a minute: the slowest, the median, the fastest.
    int tempo_low, tempo_median, tempo_high;
    // How the busyness of its drummers' measures drifts: the correlation of the drift from one measure to
    // the next, and its spread, in percentile points of the style's measures' strikes.
    float busyness_drift;
    float busyness_spread;
    // The share of a part's velocities' spread that is its drummer's level through a performance: the
    // rest varies from strike to strike about it.
    std::array<float, kGrooveParts> velocity_level;
    // The correlation about that level of a part's velocities at one place in measures that follow each
    // other: a drummer repeats a measure's dynamics as well as its strikes.
    std::array<float, kGrooveParts> velocity_repeat;
    // The share of the rest that drifts slowly from strike to strike (velocity_drift being the drift's
    // correlation from one strike to the next); the remainder is each strike's own scatter.
    std::array<float, kGrooveParts> velocity_drift_share;
    // How often its drummers break into a fill in the course of a groove: the share of the measures that
    // follow one without a fill that end in one (a block's own fill apart).
    float fill_within;
    // How its drummers' open hi-hat holds its places: where the hi-hat strikes at a sixteenth in two
    // measures that follow each other, the share that opens there again after opening, and after a
    // closed strike.
    float open_again;
    float open_anew;
    // How the crash lies against the kick it lands with, in milliseconds after it: mean and spread.
    float crash_after_kick_ms;
    float crash_after_kick_spread_ms;
};

// Every learned style, in the order drumdice lists them.
std::span<const style_table> style_tables();
