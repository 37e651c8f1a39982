// The cymbals' patterns and their rendering: thinning by tiers, the two-hands rest, the crash
// and the open hi-hat in the lines, the open hat's choke, and the ninth question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/loop_fold.h"
#include "audio/render.h"
#include "patterns/cymbal_patterns.h"
#include "settings/init_stuff.h"
#include "settings/track_settings.h"
#include "test_support.h"

namespace {

pattern line_of(const std::string& text) { return pattern(text.begin(), text.end()); }
std::string text_of(const pattern& p) { return std::string(p.begin(), p.end()); }

struct tier_case {
    meter measure;
    int measures;
    int density;
};

class TierThinning : public ::testing::TestWithParam<tier_case> {};

}  // namespace

TEST_P(TierThinning, KeepsTheExactShareAndTakesTheOffBeatsBeforeAnyBeat)
{
    const tier_case& c = GetParam();
    const int per_measure = c.measure.slots_per_measure();
    const auto slots = static_cast<std::size_t>(c.measures * per_measure);
    for (unsigned seed : {1u, 77u, 4000000000u}) {
        std::mt19937 draws(seed);
        pattern p(slots, kHatLetter);
        thin_by_tiers(p, c.density, hat_tiers(c.measure), draws);
        const auto strikes = static_cast<long>(slots) - std::count(p.begin(), p.end(), kRest);
        EXPECT_EQ(strikes, static_cast<long>(c.density) * static_cast<long>(slots) / 100);
        long beats = 0, beats_kept = 0, off_beats_kept = 0;
        for (std::size_t i = 0; i < slots; ++i) {
            const bool beat = c.measure.is_beat(static_cast<int>(i % static_cast<std::size_t>(per_measure)));
            beats += beat;
            (beat ? beats_kept : off_beats_kept) += p[i] != kRest;
        }
        // Either every beat still strikes, or no off-beat does.
        EXPECT_TRUE(beats_kept == beats || off_beats_kept == 0)
            << c.measure.label() << " density " << c.density << ": " << text_of(p);
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, TierThinning,
                         ::testing::Values(tier_case{kFourFour, 1, 50}, tier_case{kFourFour, 1, 25},
                                           tier_case{kFourFour, 1, 75}, tier_case{kFourFour, 1, 12},
                                           tier_case{kFourFour, 25, 29}, tier_case{kFourFour, 4, 0},
                                           tier_case{kFourFour, 4, 100}, tier_case{meter{7, 8}, 3, 40},
                                           tier_case{meter{6, 8}, 2, 34}, tier_case{meter{3, 4}, 5, 60}));

TEST(TierThinning, MarksExactlyTheBeatsAtHalfDensityInFourFour)
{
    std::mt19937 draws(5);
    pattern p(16, kHatLetter);
    thin_by_tiers(p, 50, hat_tiers(kFourFour), draws);
    EXPECT_EQ(text_of(p), "F F F F F F F F ");
}

TEST(TierThinning, DrawsOnlyFromItsOwnGeneratorAndOnlyWhileStrikesMustGo)
{
    std::srand(3);
    const int first = std::rand();
    std::srand(3);
    std::mt19937 draws(11);
    pattern p(64, kHatLetter);
    thin_by_tiers(p, 10, hat_tiers(kFourFour), draws);
    EXPECT_EQ(std::rand(), first) << "rand()'s sequence is the drums' alone";

    // One draw per strike removed: 64 - 6 strikes go, so the generator moved 58 steps.
    std::mt19937 same(11);
    same.discard(58);
    EXPECT_EQ(draws(), same());

    std::mt19937 untouched(11);
    pattern full(64, kHatLetter);
    thin_by_tiers(full, 100, hat_tiers(kFourFour), untouched);
    EXPECT_EQ(untouched(), std::mt19937(11)()) << "nothing to remove, nothing drawn";
}

TEST(TwoHands, RestTheHatWhereTwoOfTheTomsAndSnareStrike)
{
    drum_patterns drums;
    drums.bass = line_of("AAAAAAAA");  // the feet do not count
    drums.tom1 = line_of("B B     ");
    drums.tom2 = line_of("C  C    ");
    drums.floor_tom = line_of("     D  ");
    drums.snare = line_of("  E  E E");
    pattern hat = line_of("FFFFFFFF");
    rest_where_hands_are_busy(hat, drums);
    EXPECT_EQ(text_of(hat), " F FF FF");
}

TEST(TimeKeeper, IsThinnedThenRestedWhereTheHandsAreBusy)
{
    test_support::set_track(120, 1, 1, 1);
    Density_Hats = 100;
    phrase_and_fill drums;
    drums.phrase = {line_of("A       "), line_of("BB      "), line_of("C       "), line_of("        "), line_of("        ")};
    drums.fill = {line_of("        "), line_of("        "), line_of("       C"), line_of("       D"), line_of("E       ")};
    std::mt19937 draws(1);
    const time_keeper_patterns p = make_time_keeper_patterns(drums, test_support::plan_from_settings(), draws);
    EXPECT_EQ(text_of(p.phrase), " FFFFFFF");
    EXPECT_EQ(text_of(p.fill), "FFFFFFF ");
}

namespace {

struct lines_case {
    const char* what;
    meter measure;
    int phrase_reps, complete_reps;
    const char* phrase;
    const char* fill;
    bool open_hat;
    const char* time_keeper;  // the expected line
    const char* crash;
};

class CymbalLines : public ::testing::TestWithParam<lines_case> {};

}  // namespace

TEST_P(CymbalLines, CrashOnEachNewBlockWithTheHatResting_AndOpenBeforeEachFill)
{
    const lines_case& c = GetParam();
    test_support::set_track(120, 1, c.phrase_reps, c.complete_reps, c.measure);
    const cymbal_lines lines =
        build_cymbal_lines({line_of(c.phrase), line_of(c.fill)}, test_support::plan_from_settings(c.measure), c.open_hat);
    EXPECT_EQ(text_of(lines.time_keeper), c.time_keeper) << c.what;
    EXPECT_EQ(text_of(lines.crash), c.crash) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CymbalLines,
    ::testing::Values(
        lines_case{"two blocks of two phrases and a fill", kFourFour, 2, 2, "FFFFFFFF", "F F F F ", true,
                   " FFFFFFFFFFFFFFOF F F F  FFFFFFFFFFFFFFOF F F F ",
                   "G                       G                       "},
        lines_case{"the ride does not open", kFourFour, 2, 2, "FFFFFFFF", "F F F F ", false,
                   " FFFFFFFFFFFFFFFF F F F  FFFFFFFFFFFFFFFF F F F ",
                   "G                       G                       "},
        lines_case{"a rest on the last off-beat stays a rest", kFourFour, 1, 1, "FFFFFFF ", "FFFFFFFF", true,
                   " FFFFFF FFFFFFFF", "G               "},
        lines_case{"in 7/8 the last off-beat is the measure's last slot", meter{7, 8}, 1, 1, "FFFFFFF", "FFFFFFF",
                   true, " FFFFFOFFFFFFF", "G             "},
        lines_case{"in 6/8 too", meter{6, 8}, 1, 2, "F FFFF", "FFFFFF", true, "  FFFOFFFFFF  FFFOFFFFFF",
                   "G           G           "}));

namespace {

sample constant(std::size_t frames, float value)
{
    sample s;
    s.left.assign(frames, value);
    s.right.assign(frames, -value);
    return s;
}

// The hat's line rendered at tempo 120 (16 slots of 11025 frames) with open hits of 40000
// frames at 1.0 and closed ones of 100 at 0.5 (the right channel negated).
drum_track hat_track(const char* line)
{
    test_support::set_track(120, 1, 1, 1);
    static const sample open = constant(40000, 1.0f);
    static const sample closed = constant(100, 0.5f);
    const std::array<const sample*, 5> closed_set{&closed, &closed, &closed, &closed, &closed};
    const std::array<const sample*, 5> open_set{&open, &open, &open, &open, &open};
    drum_track track;
    std::mt19937 draws(9);
    render_cymbal(track, line_of(line), closed_set, open_set, draws);
    return track;
}

}  // namespace

TEST(OpenHat, RingsUntilTheHatsNextStrikeThenFadesOutWithinAFewMilliseconds)
{
    // An open strike with a closed one two slots later, and a last open strike nothing follows.
    const drum_track track = hat_track("O F       O     ");
    ASSERT_EQ(track.hits.size(), 3u);
    const std::int64_t open_start = track.hits[0].start_frame;
    const std::int64_t choke = track.hits[1].start_frame;
    const std::int64_t last = track.hits[2].start_frame;
    EXPECT_EQ(open_start, 0);
    EXPECT_GE(track.hits[0].variant, kOpenVariants);
    EXPECT_LT(track.hits[1].variant, kOpenVariants) << "a hat strike chokes the open hat";

    const sample audio = test_support::rendered(track, 1000);
    const auto at = [&](std::int64_t f) { return audio.left[static_cast<std::size_t>(f)]; };
    EXPECT_EQ(at(choke - 1), 1.0f) << "full until the next strike";
    EXPECT_EQ(at(choke), 1.0f + 0.5f) << "the fade starts at the closing strike";
    // The closed hit's 100 frames are over by half the fade.
    EXPECT_FLOAT_EQ(at(choke + kChokeFadeFrames / 2), 0.5f);
    EXPECT_FLOAT_EQ(at(choke + kChokeFadeFrames - 1), 1.0f / kChokeFadeFrames);
    EXPECT_EQ(at(choke + kChokeFadeFrames), 0.0f) << "silent once faded";
    EXPECT_EQ(audio.right[static_cast<std::size_t>(choke + 10)],
              -1.0f * (static_cast<float>(kChokeFadeFrames - 10) / kChokeFadeFrames) - 0.5f);
    // The last open strike is cut by nothing: it rings for its whole length.
    EXPECT_EQ(at(last + 39999), 1.0f);
    EXPECT_EQ(at(last + 40000), 0.0f);
    EXPECT_EQ(track.sound_end, last + 40000);
    EXPECT_EQ(hit_end(track, 0), choke + kChokeFadeFrames);
}

TEST(OpenHat, LastOpenStrikeOfALoopIsChokedByTheFirstHatStrikeAfterTheJoin)
{
    // 16 slots of 11025 frames: the loop is 176400 frames. The last strike is open and rings
    // 40000 frames, over the join; the first strike, on slot 1, comes again one loop later.
    const std::int64_t period = 16 * 11025;
    drum_track track = hat_track(" F    F       O ");
    ASSERT_EQ(track.hits.size(), 3u);
    const std::int64_t first = track.hits[0].start_frame;
    const std::int64_t last = track.hits[2].start_frame;
    ASSERT_GT(last + 40000, period) << "the open hat rings over the join";
    ASSERT_LT(last + 40000 - period, first + 20000);
    choke_open_hit_at_the_loop(track, period);
    EXPECT_EQ(hit_end(track, 2), first + period + kChokeFadeFrames);
    EXPECT_EQ(track.sound_end, first + period + kChokeFadeFrames);

    std::vector<float> left(static_cast<std::size_t>(period)), right(left.size());
    for (std::int64_t from = 0; from < period; from += kBlockFrames) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, period - from));
        render_folded_block(track, period, from, n, left.data() + from, right.data() + from);
    }
    const auto at = [&](std::int64_t f) { return left[static_cast<std::size_t>(f)]; };
    EXPECT_EQ(at(0), 1.0f) << "the ring plays over the loop's start";
    EXPECT_EQ(at(first - 1), 1.0f) << "full until the first strike";
    EXPECT_EQ(at(first), 1.0f + 0.5f) << "the fade starts at the first strike";
    EXPECT_FLOAT_EQ(at(first + kChokeFadeFrames / 2), 0.5f);
    EXPECT_EQ(at(first + kChokeFadeFrames), 0.0f) << "choked: not under the next closed hats";
    EXPECT_EQ(at(last + 40000 - period - 1), 0.0f);
    EXPECT_EQ(at(last), 1.0f);
}

TEST(OpenHat, ChokesTheSameWhateverBlocksTheTrackIsRenderedIn)
{
    test_support::set_track(200, 1, 1, 1);
    const sample open = constant(30000, 0.25f);
    const sample closed = constant(50, 0.5f);
    drum_track track;
    std::mt19937 draws(2);
    render_cymbal(track, line_of("FO O OF  O O  OF"), {&closed, &closed, &closed, &closed, &closed},
                  {&open, &open, &open, &open, &open}, draws);
    const sample whole = test_support::rendered(track, 4096);
    for (std::size_t block : {1u, 7u, 219u, 1000u}) {
        const sample pieces = test_support::rendered(track, block);
        EXPECT_EQ(pieces.left, whole.left) << block;
        EXPECT_EQ(pieces.right, whole.right) << block;
    }
}

TEST(Dialogue, AsksTheHatsDensityNinthOnlyInARunWithCymbals)
{
    for (const bool cymbals : {false, true}) {
        test_support::scripted_input script("beat\n120 1 1 1 50 50 50\n-1 101 70\n");
        std::ostringstream out, err;
        Density_Hats = 0;
        Init_Stuff(script.in(), out, err, ".wav", kFourFour, cymbals);
        const std::string eight =
            "Name this file:Tempo (BPM):Number of measures (4/4) in drum phrase:"
            "Number of phrase repetitions before drum fill:Number of complete phrase repetitions in track:"
            "Bass drums--density (0-100%):Toms--------density (0-100%):Snares------density (0-100%):";
        const std::string ninth = "Hi-hats-----density (0-100%):";
        EXPECT_EQ(out.str(), cymbals ? eight + ninth + ninth + ninth : eight);
        EXPECT_EQ(Density_Hats, cymbals ? 70 : 0);
    }
}
