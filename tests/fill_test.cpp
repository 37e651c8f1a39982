// A styled run's fills: their length against the toms' density, the groove before them, a new fill each
// time, the kick and crash they lead into, and the closing hit that ends a track but not a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "score/drum_kit.h"
#include "patterns/cymbal_patterns.h"
#include "styles/fill_generator.h"
#include "score/random_generator.h"
#include "styles/styled_lines.h"
#include "styles/styles.h"
#include "settings/track_settings.h"
#include "test_support.h"
#include "style_fixture.h"
#include "written_files.h"

namespace {

constexpr meter kSixteenths{4, 4, true};

const style_table& rock() { return style_tables()[0]; }

// The lines of a rock run: phrases of `measures` measures, `reps` of them before each fill, `blocks`
// blocks, the kick, snare and hi-hat at `beat` and the toms at `toms`.
styled_lines rock_lines(int measures, int reps, int blocks, int beat, int toms, unsigned seed, bool closing = true,
                        const meter& m = kSixteenths)
{
    test_support::set_track(100, measures, reps, blocks, m);
    Density_Bass = Density_Snare = Density_Hats = beat;
    Density_Toms = toms;
    run_srand(seed);
    std::mt19937 cymbal_draws(seed);
    return make_styled_lines(test_support::styled_plan(rock(), m, true, false, !closing), cymbal_draws);
}

std::string slots_of(const pattern& line, std::size_t from, std::size_t to)
{
    return std::string(line.begin() + static_cast<long>(from), line.begin() + static_cast<long>(to));
}

// Every drum's and the hi-hat's strikes over slots [from, to), line after line; a hi-hat strike
// closed or open alike (whether it opens is drawn strike by strike).
std::string played(const styled_lines& l, std::size_t from, std::size_t to)
{
    std::string s;
    for (int d = 0; d < kDrumVoices; ++d) s += slots_of(l.of(static_cast<voice>(d)).strikes, from, to) + "|";
    std::string hat = slots_of(l.of(voice::hihat).strikes, from, to);
    std::replace(hat.begin(), hat.end(), kOpenStrike, kHatLetter);
    return s + hat;
}

// What the backbone plays over slots [from, to): the kick, the snare and the hi-hat (the groove's
// toms play at their density, drawn measure by measure).
std::string backbone(const styled_lines& l, std::size_t from, std::size_t to)
{
    std::string hat = slots_of(l.of(voice::hihat).strikes, from, to);
    std::replace(hat.begin(), hat.end(), kOpenStrike, kHatLetter);
    return slots_of(l.of(voice::bass).strikes, from, to) + "|" + slots_of(l.of(voice::snare).strikes, from, to) + "|" + hat;
}

}  // namespace

TEST(Fills, GrowWithTheTomsDensityFromNoneToTheWholeLastMeasure)
{
    const std::vector<meter> meters = {{4, 4, true}, {3, 4, true}, {7, 8, true}, {5, 4, true}};
    for (const meter& m : meters) {
        const auto per_measure = static_cast<std::size_t>(m.slots_per_measure());
        std::size_t before = 0;
        for (int d = 0; d <= 100; ++d) {
            SCOPED_TRACE(m.label() + " density " + std::to_string(d));
            const styled_lines l = rock_lines(1, 1, 3, 50, d, 4, true, m);
            EXPECT_GE(l.fill_slots, before);
            EXPECT_LE(l.fill_slots, per_measure);
            if (d == 0) {
                EXPECT_EQ(l.fill_slots, 0u);
            } else {
                EXPECT_GE(l.fill_slots, 1u);
            }
            if (d == 100) {
                EXPECT_EQ(l.fill_slots, per_measure);
            }
            // In 4/4 a low density plays a pickup of a beat or less.
            if (m == kSixteenths && d <= 25) {
                EXPECT_LE(l.fill_slots, 4u);
            }
            before = l.fill_slots;
        }
    }
}

TEST(Fills, AtDensityZeroTheGroovePlaysThrough)
{
    // The backbone (density 1) is the same in every measure: with no fill, so is the whole track.
    const styled_lines l = rock_lines(2, 2, 3, 1, 0, 11);
    const std::size_t slots = l.of(voice::bass).strikes.size() - 1;  // less the closing hit
    for (std::size_t start = 16; start < slots; start += 16)
        EXPECT_EQ(played(l, start + 1, start + 16), played(l, 1, 16)) << "measure " << start / 16;
}

TEST(Fills, TheGrooveHoldsBeforeTheFillWhichTakesTheLastSlots)
{
    for (const int toms : {20, 50, 100}) {
        SCOPED_TRACE("toms " + std::to_string(toms));
        const styled_lines l = rock_lines(2, 2, 3, 1, toms, 12);
        const std::size_t fill_from = 16 - l.fill_slots;
        const std::size_t block = 2 * 3 * 16;
        // Every measure up to the fill plays the kick's, the snare's and the hi-hat's backbone (past
        // each measure's first slot, where the crash and the kick after a fill come in).
        std::size_t differing = 0;
        for (std::size_t start = 0; start < 3 * block; start += 16) {
            // A block's own fill takes its last fill_slots; one the groove breaks into inside a block
            // takes a span of its own.
            const auto fill = std::find_if(l.fill_starts.begin(), l.fill_starts.end(),
                                           [start](std::size_t f) { return f >= start && f < start + 16; });
            const bool fill_measure = fill != l.fill_starts.end();
            const std::size_t until = fill_measure ? *fill - start : 16;
            if (until > 1) {
                EXPECT_EQ(backbone(l, start + 1, start + until), backbone(l, 1, until)) << "measure " << start / 16;
            }
            const bool blocks_own = start % block == block - 16;
            if (fill_measure && blocks_own) differing += played(l, start + fill_from, start + 16) != played(l, fill_from, 16);
            // Each block ends in its fill.
            if (blocks_own) EXPECT_TRUE(fill_measure && *fill == start + fill_from) << "measure " << start / 16;
        }
        EXPECT_GE(differing, 2u) << "the fills play something of their own";
    }
}

TEST(Fills, LeadWithTheSnareAndBringTheTomsInWhereTheFillsFirstTomsFall)
{
    const fill_tables& fills = *rock().fills;
    std::size_t led_in = 0;
    for (const int toms : {30, 50, 80}) {
        SCOPED_TRACE("toms " + std::to_string(toms));
        const styled_lines l = rock_lines(1, 2, 8, 50, toms, 21);
        const auto toms_from = 16u - static_cast<std::size_t>(fill_slots(toms, kSixteenths, fills.lengths));
        EXPECT_EQ(l.fill_slots, static_cast<std::size_t>(fill_slots(toms, kSixteenths, fills.spans)));
        ASSERT_LE(16u - l.fill_slots, toms_from) << "a fill reaches back at least as far as its toms";
        for (std::size_t start = 2 * 16; start < 8 * 3 * 16; start += 3 * 16) {
            for (std::size_t s = 16 - l.fill_slots; s < toms_from; ++s) {
                for (std::size_t d = 1; d < 4; ++d) EXPECT_EQ(l.lines[d].strikes[start + s], kRest) << start + s;
                led_in += l.of(voice::snare).strikes[start + s] != kRest;
            }
        }
    }
    EXPECT_GT(led_in, 10u) << "the snare leads the fills in before their toms";
}

TEST(Fills, PlayAPartThroughOrLeaveItOutAsTheirFamilysPassagesDo)
{
    // One family whose passages play the hi-hat on every sixteenth, half of them, and the ride on
    // every sixteenth of every one; no drum, so that both hands stay free.
    fill_family family{};
    family.weight = 1.0f;
    for (auto& step : family.chance[static_cast<std::size_t>(groove_part::hat)]) step = 128;
    for (auto& step : family.chance[static_cast<std::size_t>(groove_part::ride)]) step = 255;
    family.presence[static_cast<std::size_t>(groove_part::hat)] = 128;
    family.presence[static_cast<std::size_t>(groove_part::ride)] = 255;
    fill_tables tables = *rock().fills;
    tables.families = &family;
    tables.family_count = 1;
    tables.spans.fill(16.0f);
    style_table table = rock();
    table.fills = &tables;

    const fill_generator fills(table, kSixteenths, 80);
    ASSERT_EQ(fills.length(), 16);
    std::mt19937 engine(9);
    const groove_draw draw = [&engine] { return static_cast<std::uint32_t>(engine() >> 1); };
    std::set<std::uint64_t> hats;
    for (int i = 0; i < 200; ++i) {
        const drawn_fill fill = fills.draw(draw, &draw);
        hats.insert(fill.strikes[static_cast<std::size_t>(groove_part::hat)]);
        EXPECT_EQ(fill.strikes[static_cast<std::size_t>(groove_part::ride)], 0xffffu);
    }
    EXPECT_EQ(hats, (std::set<std::uint64_t>{0, 0xffff}));
    // Without cymbals a fill plays neither.
    EXPECT_EQ(fills.draw(draw, nullptr).strikes[static_cast<std::size_t>(groove_part::ride)], 0u);
}

TEST(Fills, EachFillIsANewDraw)
{
    const styled_lines l = rock_lines(1, 1, 8, 50, 100, 21);
    std::set<std::string> fills;
    for (std::size_t block = 0; block < 8 * 32; block += 32) fills.insert(played(l, block + 16, block + 32));
    EXPECT_GE(fills.size(), 6u);
}

TEST(Fills, TheHiHatDropsOutAsTheHandsMoveToTheDrums)
{
    std::size_t in_groove = 0, in_fills = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const styled_lines l = rock_lines(1, 1, 4, 80, 100, seed);
        for (std::size_t i = 0; i + 1 < l.of(voice::hihat).strikes.size(); ++i)
            if (l.of(voice::hihat).strikes[i] != kRest) ++((i / 16) % 2 == 1 ? in_fills : in_groove);
    }
    EXPECT_GT(in_groove, 100u);
    EXPECT_LT(in_fills * 3, in_groove);
}

TEST(Fills, LeadIntoTheKickAndTheCrashOnTheNextDownbeatAndTheTrackEndsThere)
{
    for (const bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "a track" : "a loop");
        const styled_lines l = rock_lines(1, 2, 3, 1, 50, 31, closing);
        const std::size_t slots = 3 * 3 * 16;
        ASSERT_EQ(l.of(voice::bass).strikes.size(), closing ? slots + 1 : slots);
        ASSERT_EQ(l.of(voice::crash).strikes.size(), l.of(voice::bass).strikes.size());
        // The kick lands after every fill; a crash, where one strikes, has the kick under it.
        for (std::size_t downbeat = 48; downbeat < slots; downbeat += 48)
            EXPECT_NE(l.of(voice::bass).strikes[downbeat], kRest) << downbeat;
        for (std::size_t slot = 0; slot < l.of(voice::crash).strikes.size(); ++slot)
            if (l.of(voice::crash).strikes[slot] != kRest) EXPECT_NE(l.of(voice::bass).strikes[slot], kRest) << slot;
        if (closing) {
            // The closing hit: the kick and the crash, on the slot after the last, and nothing else there.
            EXPECT_EQ(l.of(voice::bass).strikes[slots], 'A');
            EXPECT_GT(l.of(voice::bass).velocities[slots], 0);
            EXPECT_EQ(l.of(voice::crash).strikes[slots], kCrashLetter);
            EXPECT_GT(l.of(voice::crash).velocities[slots], 0);
            for (std::size_t d = 1; d < 5; ++d) EXPECT_EQ(l.lines[d].strikes[slots], kRest);
            EXPECT_EQ(l.of(voice::hihat).strikes[slots], kRest);
        } else {
            // A loop's last fill leads into its first slot.
            EXPECT_NE(l.of(voice::bass).strikes[0], kRest);
        }
    }
}

// The ticks of the note-ons of a MIDI file's tracks after the tempo track, track by track.
std::vector<std::vector<long>> note_ticks(const std::filesystem::path& path)
{
    std::vector<std::vector<long>> tracks;
    for (const auto& notes : test_support::note_ons(path)) {
        tracks.emplace_back();
        for (const test_support::midi_note& n : notes)
            if (n.velocity > 0) tracks.back().push_back(n.tick);
    }
    return tracks;
}

TEST(Fills, AStyledTrackEndsOnAClosingHitThatRingsOutAndALoopDoesNot)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    for (const kit_entry& e : kCymbalLoadOrder) test_support::write_file(dir / e.file_name, "[tiny]\n0.1\n-0.1\n");
    // 60 BPM, one-measure phrases, one before each fill, two blocks: 64 sixteenths of 240 ticks.
    const long end_tick = 64 * 240;
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "--loop" : "no loop");
        const auto run = test_support::run_program(DRUMDICE_BINARY, "t\n60 1 1 2 50 50 50 50\n", dir.path(), "",
                                                   std::string("--seed 8 --cymbals --midi --style rock") +
                                                       (loop ? " --loop" : ""));
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const auto tracks = note_ticks(dir / "t.mid");
        ASSERT_FALSE(tracks.empty());
        long last = 0;
        int at_end = 0;
        for (const auto& ticks : tracks)
            for (const long tick : ticks) {
                last = std::max(last, tick);
                at_end += tick > end_tick - 120;
            }
        if (loop) {
            EXPECT_LT(last, end_tick - 120);
        } else {
            // The kick (the first track) and the crash (the seventh, after the drums and the hi-hat), and
            // only they, within a 32nd of it.
            ASSERT_GE(tracks.size(), 7u);
            EXPECT_EQ(at_end, 2);
            EXPECT_GT(tracks[0].back(), end_tick - 120);
            EXPECT_GT(tracks[6].back(), end_tick - 120);
        }
    }
}

namespace {

// The meters a styled run plays, in sixteenths: the shortest, the common ones and the longest.
const std::vector<meter> kStyledMeters = {{1, 4, true}, {2, 4, true}, {3, 4, true}, {4, 4, true}, {5, 4, true},
                                          {7, 4, true}, {15, 4, true}, {3, 8, true}, {5, 8, true}, {6, 8, true},
                                          {7, 8, true}, {9, 8, true}, {12, 8, true}};

// The slots [from, to) of a measure as bits.
std::uint64_t slots_from(int from, int to)
{
    std::uint64_t bits = 0;
    for (int s = from; s < to; ++s) bits |= std::uint64_t{1} << s;
    return bits;
}

// Draws that a fill whose chances are all 0 or 1 never takes; a test fails if one is.
const groove_draw kNoDraws = [] {
    ADD_FAILURE() << "a draw where every chance is 0 or 1";
    return std::uint32_t{0};
};

}  // namespace

TEST(Fills, PlayAPickupUpToABeatAndAboveItNeverLessThanABeat)
{
    // The styles' own lengths, and lengths of half a sixteenth, which a short measure's share
    // would make shorter still: past the pickups the fill keeps a beat (the whole of a shorter
    // measure) whatever its table says.
    std::array<float, kCountPercentiles> tiny{};
    tiny.fill(0.5f);
    std::vector<std::array<float, kCountPercentiles>> tables = {tiny};
    for (const style_table& t : style_tables())
        if (t.fills != nullptr) tables.insert(tables.end(), {t.fills->spans, t.fills->lengths});
    for (const meter& m : kStyledMeters) {
        const int whole = m.slots_per_measure();
        const int beat = std::min(4, whole);
        for (const auto& lengths : tables) {
            int before = 0;
            for (int d = 1; d <= 100; ++d) {
                SCOPED_TRACE(m.label() + " density " + std::to_string(d));
                const int slots = fill_slots(d, m, lengths);
                EXPECT_GE(slots, before) << "a higher density never plays a shorter fill";
                EXPECT_GE(slots, d <= 25 ? 1 : beat);
                EXPECT_LE(slots, d <= 25 ? beat : whole);
                before = slots;
            }
            EXPECT_EQ(fill_slots(25, m, lengths), beat) << m.label() << ": the pickups grow to a beat";
            EXPECT_EQ(fill_slots(100, m, lengths), whole) << m.label();
            EXPECT_EQ(fill_slots(0, m, lengths), 0) << m.label();
        }
    }
}

TEST(Fills, ReadTheirTablesBackFromTheMeasuresEndAndRoundAgainInALongMeasure)
{
    // A fill family whose snare strikes at one sixteenth of its tables only: in a fill of the
    // whole measure that sixteenth falls as far before the measure's end as it lies before the
    // tables' end, and again every 16 slots before that.
    for (const int step : {0, 1, 7, 14, 15}) {
        for (const meter& m : kStyledMeters) {
            SCOPED_TRACE(m.label() + " step " + std::to_string(step));
            test_support::style_fixture style;
            style.fill.chance[test_support::at(groove_part::snare)][static_cast<std::size_t>(step)] = 255;
            style.fill.presence[test_support::at(groove_part::snare)] = 255;
            const fill_generator fills(style.table, m, 100);
            const int slots = m.slots_per_measure();
            ASSERT_EQ(fills.length(), slots);
            std::uint64_t expected = 0;
            for (int s = 0; s < slots; ++s)
                if ((slots - s) % kGrooveSteps == (kGrooveSteps - step) % kGrooveSteps) expected |= std::uint64_t{1} << s;
            const groove_draw one_draw = [] { return std::uint32_t{0}; };  // the family's
            const drawn_fill fill = fills.draw(one_draw, nullptr);
            EXPECT_EQ(fill.strikes[test_support::at(groove_part::snare)], expected);
            for (int s = 0; s < slots; ++s) EXPECT_EQ(fills.step_of(s) == step, ((expected >> s) & 1u) != 0) << s;
        }
    }
}

TEST(Fills, BringTheirTomsInOnTheirFirstTomSlotAndTheSnareFromTheFillsFirst)
{
    // Toms and snare at every sixteenth: the snare from the fill's first slot, the first tom
    // from the first where toms may strike, and no later.
    test_support::style_fixture style;
    style.fill_everywhere(groove_part::snare);
    style.fill_everywhere(groove_part::tom1);
    style.fills.spans.fill(12.0f);
    style.fills.lengths.fill(6.0f);
    for (const meter& m : kStyledMeters) {
        for (const int d : {30, 60, 99}) {
            SCOPED_TRACE(m.label() + " density " + std::to_string(d));
            const fill_generator fills(style.table, m, d);
            const int slots = m.slots_per_measure();
            ASSERT_LE(fills.first_slot(), fills.first_tom_slot());
            ASSERT_LT(fills.first_tom_slot(), slots);
            const groove_draw family_draw = [] { return std::uint32_t{0}; };
            const drawn_fill fill = fills.draw(family_draw, nullptr);
            EXPECT_EQ(fill.strikes[test_support::at(groove_part::snare)], slots_from(fills.first_slot(), slots));
            EXPECT_EQ(fill.strikes[test_support::at(groove_part::tom1)], slots_from(fills.first_tom_slot(), slots));
        }
    }
}

TEST(Fills, PlayWithTwoHandsAndTheTimeKeepersRestWhereBothAreOnTheDrums)
{
    // Parts that strike at every sixteenth of a fill of the whole measure: the first two drums
    // of the snare and the toms in part order strike (the accent and the ghost being one
    // drum), the others rest, and the hi-hat and the ride rest where two drums strike.
    using enum groove_part;
    const struct {
        const char* name;
        std::vector<groove_part> parts;
        std::vector<groove_part> striking;
    } cases[] = {
        {"four drums", {snare, tom1, tom2, floor_tom}, {snare, tom1}},
        {"three toms", {tom1, tom2, floor_tom}, {tom1, tom2}},
        {"the accent, its ghost and two toms", {snare, ghost, tom1, tom2}, {snare, ghost, tom1}},
        {"two drums and the time-keepers", {tom2, floor_tom, hat, ride}, {tom2, floor_tom}},
        {"three drums and the time-keepers", {ghost, tom1, floor_tom, hat, ride}, {ghost, tom1}},
        {"one drum and the time-keepers", {tom1, hat, ride}, {tom1, hat, ride}},
        {"the snare, its ghost and the time-keepers", {snare, ghost, hat, ride}, {snare, ghost, hat, ride}},
        {"the feet beside two drums", {kick, pedal, snare, tom1, hat}, {kick, pedal, snare, tom1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::style_fixture style;
        for (const groove_part p : c.parts) style.fill_everywhere(p);
        const fill_generator fills(style.table, kSixteenths, 100);
        ASSERT_EQ(fills.length(), 16);
        const groove_draw family_draw = [] { return std::uint32_t{0}; };
        const drawn_fill fill = fills.draw(family_draw, &kNoDraws);
        for (int p = 0; p < kGrooveParts; ++p) {
            const auto part = static_cast<groove_part>(p);
            const bool strikes = std::find(c.striking.begin(), c.striking.end(), part) != c.striking.end();
            EXPECT_EQ(fill.strikes[test_support::at(part)], strikes ? 0xffffu : 0u) << "part " << p;
        }
    }
}

TEST(Fills, LeadIntoTheKickOnTheNextDownbeatAndALoopsLastIntoItsFirstSlot)
{
    // A style whose kick keeps to the second beat, its fills on the snare: every downbeat after
    // a fill gets the kick, the crash with it (the fixture's drummers crash after every fill), and
    // in a loop that is the first slot too.
    for (const meter& m : {meter{4, 4, true}, meter{5, 4, true}, meter{7, 8, true}, meter{3, 4, true}}) {
        for (const bool loop : {false, true}) {
            SCOPED_TRACE(m.label() + (loop ? " loop" : " track"));
            test_support::style_fixture style;
            style.family.backbone[static_cast<std::size_t>(density_voice::kick)] = 1u << 4;
            style.fill_everywhere(groove_part::snare);
            style.fills.spans.fill(8.0f);
            test_support::set_track(100, 1, 1, 3, m);
            Density_Bass = Density_Snare = Density_Hats = 1;
            Density_Toms = 50;
            run_srand(6);
            std::mt19937 cymbal_draws(6);
            const styled_lines l =
                make_styled_lines(test_support::styled_plan(style.table, m, true, false, loop), cymbal_draws);
            const pattern& kick = l.of(voice::bass).strikes;
            const auto block = static_cast<std::size_t>(2 * m.slots_per_measure());
            ASSERT_EQ(kick.size(), 3 * block + (loop ? 0 : 1));
            for (std::size_t downbeat = 0; downbeat < kick.size(); downbeat += block) {
                const bool after_a_fill = downbeat > 0 || loop;
                EXPECT_EQ(kick[downbeat], after_a_fill ? 'A' : kRest) << "slot " << downbeat;
                EXPECT_EQ(l.of(voice::crash).strikes[downbeat] != kRest, after_a_fill) << "slot " << downbeat;
            }
        }
    }
}

TEST(Fills, PlayTheirOwnVelocitiesAndTimingAndTheGroovesTheirs)
{
    // Grooves at velocity 64, 5 ms late, and fills at 20 on their first sixteenth to 35 on
    // their last, 10 ms early, neither with a spread: every drum strike of a fill plays at its
    // sixteenth's velocity (the tables' end being the measure's) and the fills' timing, every
    // other at the grooves', the kick after each fill too.
    test_support::style_fixture style;
    style.groove_everywhere(groove_part::kick);
    style.groove_everywhere(groove_part::snare);
    style.fill_everywhere(groove_part::snare);
    style.fill_everywhere(groove_part::tom1);
    for (auto& part : style.fill.velocity)
        for (std::size_t k = 0; k < part.size(); ++k) part[k] = static_cast<std::uint8_t>(20 + k);
    style.fills.spans.fill(10.0f);
    for (auto& part : style.table.offset) part.fill(50);  // in tenths of a millisecond
    for (auto& part : style.fills.offset) part.fill(-100);
    for (const meter& m : {meter{4, 4, true}, meter{5, 4, true}, meter{6, 8, true}}) {
        SCOPED_TRACE(m.label());
        test_support::set_track(100, 1, 2, 2, m);
        Density_Bass = Density_Snare = Density_Hats = 50;
        Density_Toms = 60;
        run_srand(4);
        std::mt19937 cymbal_draws(4);
        const styled_lines l = make_styled_lines(test_support::styled_plan(style.table, m, true, false), cymbal_draws);
        const auto per_measure = static_cast<std::size_t>(m.slots_per_measure());
        ASSERT_GT(l.fill_slots, 0u);
        std::size_t in_fills = 0;
        for (int d = 0; d < kDrumVoices; ++d) {
            const styled_line& line = l.lines[static_cast<std::size_t>(d)];
            for (std::size_t s = 0; s < line.strikes.size(); ++s) {
                if (line.strikes[s] == kRest) continue;
                // Every third measure ends in a fill.
                const std::size_t before_the_end = per_measure - s % per_measure;
                const bool fill = s / per_measure % 3 == 2 && before_the_end <= l.fill_slots;
                EXPECT_EQ(line.velocities[s], fill ? 20 + 16 - before_the_end : 64) << "drum " << d << " slot " << s;
                EXPECT_EQ(line.offsets[s], fill ? -441 : 221) << "drum " << d << " slot " << s << ", in frames";
                in_fills += fill;
            }
        }
        EXPECT_EQ(in_fills, 2 * 2 * l.fill_slots) << "the snare and the first tom through both fills";
    }
}
