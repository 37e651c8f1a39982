// Fills inside a groove: their span, the groove before them, and how busy they are.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "score/random_generator.h"
#include "settings/track_settings.h"
#include "styles/fill_generator.h"
#include "styles/styled_lines.h"
#include "style_fixture.h"
#include "test_support.h"

namespace {

constexpr meter kSixteenths{4, 4, true};
constexpr auto kInside = fill_generator::kind::inside;

// A fixture whose groove plays the kick and the hi-hat at every sixteenth, and whose fills play the first
// tom at every sixteenth: a block's own fill over the whole measure, as the passages' spans say, and the
// fills inside a groove, which every measure of a block that may break into one does, over its last 8
// sixteenths, as the drummers' spans inside their grooves say.
struct fills_inside : test_support::style_fixture {
    fills_inside()
    {
        groove_everywhere(groove_part::kick);
        groove_everywhere(groove_part::hat);
        fill_everywhere(groove_part::tom1);
        fills.inside_spans.fill(8.0f);
        fills.inside_lengths.fill(8.0f);
        table.fill_within = 1.0f;
    }
};

// The lines of `blocks` blocks of four measures (a phrase of one, played four times) at the toms'
// density, with the hi-hat; every other density 50.
styled_lines lines_of(const test_support::style_fixture& style, int toms, int blocks, unsigned seed)
{
    test_support::set_track(100, 1, 3, blocks, kSixteenths);
    Density_Bass = Density_Snare = Density_Hats = 50;
    Density_Toms = toms;
    run_srand(seed);
    std::mt19937 cymbal_draws(seed);
    return make_styled_lines(test_support::styled_plan(style.table, kSixteenths, true, false), cymbal_draws);
}

// How many of the slots [from, to) a line strikes.
int struck(const styled_line& line, std::size_t from, std::size_t to)
{
    int n = 0;
    for (std::size_t s = from; s < to; ++s) n += line.strikes[s] != kRest;
    return n;
}

}  // namespace

TEST(FillsInsideAGroove, TakeTheDrummersSpanInsideTheirGroovesAndABlocksOwnThePassages)
{
    // In each block the first measure that does not follow a fill (the track's first, then each block's
    // second) breaks into a fill of the inside spans, 8 sixteenths; the block's last ends in its own, of
    // the passages' spans, the whole measure. Before the fill inside a groove the groove plays on whole
    // (the hi-hat but under the crash on a downbeat after a fill); in both fills only the fill plays.
    const fills_inside style;
    const styled_lines l = lines_of(style, 60, 3, 5);
    const std::vector<std::size_t> wanted = {8, 48, 88, 112, 152, 176};
    ASSERT_EQ(l.fill_starts, wanted);
    for (const std::size_t start : l.fill_starts) {
        SCOPED_TRACE("the fill from slot " + std::to_string(start));
        const std::size_t measure = start / 16 * 16;
        EXPECT_EQ(struck(l.of(voice::tom1), start, measure + 16), static_cast<int>(measure + 16 - start));
        EXPECT_EQ(struck(l.of(voice::hihat), start, measure + 16), 0);
        EXPECT_EQ(struck(l.of(voice::bass), start, measure + 16), 0);
        EXPECT_EQ(struck(l.of(voice::bass), measure, start), static_cast<int>(start - measure));
        if (start > measure) EXPECT_EQ(struck(l.of(voice::hihat), measure + 1, start), static_cast<int>(start - measure - 1));
    }
}

TEST(FillsInsideAGroove, TakeTheirSpanFromTheInsideTablesAtTheTomsDensitysPercentile)
{
    // The two kinds' lengths from their own spans: a block's the passages', inside a groove the drummers'.
    test_support::style_fixture style;
    for (std::size_t k = 0; k < kCountPercentiles; ++k) {
        style.fills.spans[k] = 16.0f;
        style.fills.inside_spans[k] = 2.0f + static_cast<float>(k) * 0.6f;  // 2 to 14 sixteenths
    }
    for (const int toms : {30, 50, 70, 90}) {
        SCOPED_TRACE("toms " + std::to_string(toms));
        EXPECT_EQ(fill_generator(style.table, kSixteenths, toms).length(), 16);
        EXPECT_EQ(fill_generator(style.table, kSixteenths, toms, kInside).length(),
                  fill_slots(toms, kSixteenths, style.fills.inside_spans));
    }
    EXPECT_LT(fill_generator(style.table, kSixteenths, 30, kInside).length(),
              fill_generator(style.table, kSixteenths, 90, kInside).length()) << "longer as the toms' density grows";
    EXPECT_EQ(fill_generator(style.table, kSixteenths, 100, kInside).length(), 16) << "the whole measure at 100";
    EXPECT_EQ(fill_generator(style.table, kSixteenths, 0, kInside).length(), 0) << "none at 0";
}

TEST(FillsInsideAGroove, StrikeTheSnareAndTheTomsAsOftenAsTheTablesRatesSay)
{
    // A family whose snare and tom strike at a quarter of the sixteenths: under a groove its fills strike
    // as often as the rates ask (strikes a sixteenth, the toms' from their first slot), within a few
    // hundredths over many fills; at a rate of 0, at the toms' density 100 and in a block's own fill at the
    // family's own quarter.
    const struct {
        float snare_rate, tom_rate;
        int toms;
        fill_generator::kind which;
        double snare_wanted, tom_wanted;
    } cases[] = {
        {0.6f, 0.5f, 60, kInside, 0.6, 0.5},
        {0.1f, 0.9f, 60, kInside, 0.1, 0.9},
        {0.0f, 0.0f, 60, kInside, 0.25, 0.25},
        {0.6f, 0.5f, 100, kInside, 0.25, 0.25},
        {0.6f, 0.5f, 60, fill_generator::kind::block, 0.25, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("rates " + std::to_string(c.snare_rate) + " " + std::to_string(c.tom_rate) + " toms " +
                     std::to_string(c.toms));
        test_support::style_fixture style;
        for (const groove_part p : {groove_part::snare, groove_part::tom2}) {
            style.fill.chance[test_support::at(p)].fill(64);
            style.fill.presence[test_support::at(p)] = 255;
        }
        for (auto* lengths : {&style.fills.spans, &style.fills.inside_spans}) lengths->fill(12.0f);
        for (auto* lengths : {&style.fills.lengths, &style.fills.inside_lengths}) lengths->fill(6.0f);
        style.fills.snare_rate = c.snare_rate;
        style.fills.tom_rate = c.tom_rate;
        const fill_generator fills(style.table, kSixteenths, c.toms, c.which);
        std::mt19937 random(3);
        const groove_draw draw = [&random] { return static_cast<std::uint32_t>(random() >> 1); };
        int snares = 0, toms = 0;
        constexpr int kFills = 4000;
        for (int k = 0; k < kFills; ++k) {
            const drawn_fill fill = fills.draw(draw, nullptr);
            snares += std::popcount(fill.strikes[test_support::at(groove_part::snare)]);
            toms += std::popcount(fill.strikes[test_support::at(groove_part::tom2)]);
        }
        const int slots = fills.length();
        const int tom_slots = 16 - fills.first_tom_slot();
        // Two hands: where both strike, a slot keeps both (the snare and one tom).
        EXPECT_NEAR(static_cast<double>(snares) / (kFills * slots), c.snare_wanted, 0.03);
        EXPECT_NEAR(static_cast<double>(toms) / (kFills * tom_slots), c.tom_wanted, 0.03);
    }
}
