// What a drummer of a style never does, held in every style over many seeds: time that drops out, a
// strike too soft to hear, a backbone off its beat at density 1, a swung off-beat off its swing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "score/random_generator.h"
#include "styles/groove_generator.h"
#include "styles/styled_lines.h"
#include "styles/styles.h"
#include "settings/track_settings.h"
#include "test_support.h"

namespace {

constexpr meter kSixteenths{4, 4, true};
constexpr std::size_t kMeasure = 16;
// Phrases of 2 measures played 4 times a block (the last time with its fill), 2 blocks.
constexpr int kMeasures = 2, kReps = 3, kBlocks = 2;
constexpr std::size_t kBlock = kMeasure * kMeasures * (kReps + 1);

styled_lines lines_of(const style_table& style, int density, unsigned seed)
{
    test_support::set_track(100, kMeasures, kReps, kBlocks, kSixteenths);
    Density_Bass = Density_Snare = Density_Hats = Density_Toms = density;
    run_srand(seed);
    std::mt19937 cymbal_draws(seed);
    return make_styled_lines(test_support::styled_plan(style, kSixteenths, true, true), cymbal_draws);
}

// The measures that are not fills: all but each block's last and those that break into a fill.
bool is_groove_measure(const styled_lines& l, std::size_t start)
{
    return std::none_of(l.fill_starts.begin(), l.fill_starts.end(),
                        [start](std::size_t f) { return f >= start && f < start + kMeasure; });
}

// The downbeat each fill leads into.
std::size_t landing_of(std::size_t fill_start) { return (fill_start / kMeasure + 1) * kMeasure; }

int strikes_in(const styled_line& line, std::size_t start)
{
    return static_cast<int>(std::count_if(line.strikes.begin() + static_cast<long>(start),
                                          line.strikes.begin() + static_cast<long>(start + kMeasure),
                                          [](char c) { return c != kRest; }));
}

bool plays_both_anywhere(const style_table& t)
{
    for (int f = 0; f < t.family_count; ++f)
        if (t.families[f].keeps_both) return true;
    return false;
}

}  // namespace

TEST(StyleRules, EveryGrooveMeasureKeepsTimeOnOneCymbalAtATime)
{
    for (const style_table& t : style_tables()) {
        SCOPED_TRACE(t.name);
        for (unsigned seed = 1; seed <= 10; ++seed) {
            const styled_lines l = lines_of(t, 50, seed);
            for (std::size_t start = 0; start < kBlock * kBlocks; start += kMeasure) {
                if (!is_groove_measure(l, start)) continue;
                // A crash on the downbeat takes the hand there: the one that keeps time.
                const int crash = l.of(voice::crash).strikes[start] != kRest;
                int hat = strikes_in(l.of(voice::hihat), start);
                int ride = strikes_in(l.of(voice::ride), start);
                (hat >= ride ? hat : ride) += crash;
                const int pedal = strikes_in(l.of(voice::pedal_hat), start);
                EXPECT_TRUE(hat >= 4 || ride >= 4 || pedal >= 4) << "seed " << seed << " measure at " << start;
                if (!plays_both_anywhere(t)) EXPECT_FALSE(hat >= 4 && ride >= 4) << "seed " << seed << " at " << start;
            }
        }
    }
}

TEST(StyleRules, NoStrikeIsSofterThanTheStylesDrummersPlayItAndNoLandingSofterThanTheirCrashes)
{
    struct floor_of {
        voice line;
        int floor;
    };
    for (const style_table& t : style_tables()) {
        SCOPED_TRACE(t.name);
        const auto& f = t.velocity_floor;
        const auto part = [&f](groove_part p) { return static_cast<int>(f[static_cast<std::size_t>(p)]); };
        const floor_of floors[] = {
            {voice::bass, part(groove_part::kick)},
            {voice::snare, std::min(part(groove_part::snare), part(groove_part::ghost))},
            {voice::hihat, part(groove_part::hat)},
            {voice::ride, std::min(part(groove_part::ride), part(groove_part::hat))},
            {voice::pedal_hat, part(groove_part::pedal)},
            {voice::tom1, part(groove_part::tom1)},
            {voice::tom2, part(groove_part::tom2)},
            {voice::floor_tom, part(groove_part::floor_tom)},
            {voice::crash, t.landing_floor},
        };
        for (unsigned seed = 1; seed <= 8; ++seed) {
            const int density = 20 + static_cast<int>(seed) * 8;
            const styled_lines l = lines_of(t, density, seed);
            for (const floor_of& v : floors) {
                const styled_line& line = l.of(v.line);
                for (std::size_t s = 0; s < line.strikes.size(); ++s)
                    if (line.strikes[s] != kRest) EXPECT_GE(line.velocities[s], v.floor) << voice_of(v.line).stem_name << " " << s;
            }
            // The kick that lands after each fill and the closing hit's.
            const styled_line& kick = l.of(voice::bass);
            for (const std::size_t f : l.fill_starts) {
                const std::size_t s = landing_of(f);
                EXPECT_GE(kick.velocities[s], std::max<int>(t.landing_floor, part(groove_part::kick))) << s;
            }
        }
    }
}

TEST(StyleRules, DensityOnePlaysTheStylesBackboneInEveryGrooveMeasure)
{
    for (const style_table& t : style_tables()) {
        SCOPED_TRACE(t.name);
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const styled_lines l = lines_of(t, 1, seed);
            // Density 1 plays no fill in the course of a block.
            EXPECT_EQ(l.fill_starts.size(), static_cast<std::size_t>(kBlocks)) << "seed " << seed;
            for (std::size_t start = 0; start < kBlock * kBlocks; start += kMeasure) {
                if (!is_groove_measure(l, start)) continue;
                for (const auto& [line, bones] : {std::pair{voice::bass, t.backbone[0]}, std::pair{voice::snare, t.backbone[1]}}) {
                    for (std::size_t s = 0; s < kMeasure; ++s) {
                        // A block's first downbeat also holds the kick a fill lands on.
                        if (line == voice::bass && s == 0 && start % kBlock == 0) continue;
                        EXPECT_EQ(l.of(line).strikes[start + s] != kRest, ((bones >> s) & 1u) != 0)
                            << voice_of(line).stem_name << " seed " << seed << " at " << start << "+" << s;
                    }
                }
                // The time-keeper on the quarter notes: a hand (the crash taking the first where it
                // strikes), or the foot where the style's drummers keep time with it.
                int hands = 0, foot = 0;
                for (std::size_t s = 0; s < kMeasure; s += 4) {
                    hands += l.of(voice::hihat).strikes[start + s] != kRest || l.of(voice::ride).strikes[start + s] != kRest ||
                             l.of(voice::crash).strikes[start + s] != kRest;
                    foot += l.of(voice::pedal_hat).strikes[start + s] != kRest;
                }
                EXPECT_TRUE(hands == 4 || foot == 4) << "seed " << seed << " at " << start;
            }
        }
    }
}

TEST(StyleRules, ASwungTracksHandsPlayTheirOffBeatsOnItsOneSwingPlace)
{
    for (const style_table& t : style_tables()) {
        if (t.swing_percent <= 50.0f) continue;
        SCOPED_TRACE(t.name);
        int offbeats = 0;
        for (unsigned seed = 1; seed <= 10; ++seed) {
            const styled_lines l = lines_of(t, 70, seed);
            for (std::size_t start = 0; start < kBlock * kBlocks; start += kMeasure) {
                if (!is_groove_measure(l, start)) continue;
                for (const voice hand : {voice::hihat, voice::ride}) {
                    for (std::size_t s = 0; s < kMeasure; ++s) {
                        if (l.of(hand).strikes[start + s] == kRest) continue;
                        EXPECT_NE(s % 4, 3u) << "seed " << seed << " at " << start << "+" << s;
                        offbeats += s % 4 == 2;
                    }
                }
            }
        }
        EXPECT_GT(offbeats, 50);
    }
}

TEST(StyleRules, TheCrashLandsAfterSomeFillsNotAllAndAlwaysWithTheKickAndOnTheClosingHit)
{
    const style_table& rock = *parse_style("rock")->table;
    int landings = 0, crashes = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const styled_lines l = lines_of(rock, 50, seed);
        const pattern& crash = l.of(voice::crash).strikes;
        for (std::size_t s = 0; s < crash.size(); ++s)
            if (crash[s] != kRest) EXPECT_NE(l.of(voice::bass).strikes[s], kRest) << "seed " << seed << " at " << s;
        EXPECT_NE(crash.back(), kRest) << "seed " << seed;
        landings += kBlocks - 1;
        for (std::size_t s = kBlock; s + 1 < crash.size(); s += kBlock) crashes += crash[s] != kRest;
    }
    // As often as rock's drummers crash after a fill: about 3 times in 10.
    EXPECT_GT(crashes, landings / 10);
    EXPECT_LT(crashes, landings * 6 / 10);
}

TEST(StyleRules, AGrooveBreaksIntoAFillNowAndThenAsTheStylesDrummersDoNeverOneAfterAnother)
{
    for (const style_table& t : style_tables()) {
        SCOPED_TRACE(t.name);
        int within = 0, chances = 0;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            const styled_lines l = lines_of(t, 50, seed);
            ASSERT_GT(l.fill_slots, 0u);
            std::vector<bool> ends_in_fill(kBlock * kBlocks / kMeasure, false);
            for (const std::size_t f : l.fill_starts) ends_in_fill[f / kMeasure] = true;
            for (std::size_t m = 0; m < ends_in_fill.size(); ++m) {
                const std::size_t in_block = m % (kBlock / kMeasure);
                if (in_block == kBlock / kMeasure - 1) {
                    EXPECT_TRUE(ends_in_fill[m]) << "every block ends in its fill, seed " << seed;
                    continue;
                }
                if (!ends_in_fill[m]) continue;
                EXPECT_FALSE(ends_in_fill[m + 1]) << "no fill leads into the next, seed " << seed << " measure " << m;
                EXPECT_FALSE(m > 0 && ends_in_fill[m - 1]) << "none follows a fill, seed " << seed << " measure " << m;
                // The kick lands on the downbeat it leads into, and the groove plays on.
                EXPECT_NE(l.of(voice::bass).strikes[(m + 1) * kMeasure], kRest);
            }
            // The measures that may break into one: not after a fill, nor in a block's last two.
            for (std::size_t m = 0; m < ends_in_fill.size(); ++m) {
                const std::size_t in_block = m % (kBlock / kMeasure);
                if (in_block + 2 >= kBlock / kMeasure || (m > 0 && ends_in_fill[m - 1])) continue;
                ++chances;
                within += ends_in_fill[m];
            }
        }
        // As often as the style's drummers, within four standard errors.
        const double p = t.fill_within;
        const double se = std::sqrt(p * (1 - p) / chances);
        EXPECT_NEAR(static_cast<double>(within) / chances, p, 4 * se + 0.005) << within << " of " << chances;
    }
}
