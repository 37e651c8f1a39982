// Styles: the tiers a phrase thins by, exactly on small patterns and over many seeds, the hat's
// tiers and open off-beats, and a run with --style random that is the run without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "patterns/cymbal_patterns.h"
#include "patterns/drum_patterns.h"
#include "patterns/random_generator.h"
#include "patterns/styles.h"
#include "settings/track_settings.h"
#include "test_support.h"

namespace {

// Turns a pattern into text, one character per slot, so a failure message can show it and sets and
// string comparisons can hold it.
std::string text_of(const pattern& p) { return std::string(p.begin(), p.end()); }

// The settings are globals that the generators read, so this must run before each
// make_shaped_patterns call; whatever an earlier test left would otherwise leak in. Density_Hats
// is not among them: a test that needs the hat sets it itself.
void set_phrase(int measures, int bass, int toms, int snare)
{
    test_support::set_track(120, measures, 1, 1);
    Density_Bass = bass;
    Density_Toms = toms;
    Density_Snare = snare;
}

// The strikes left must include every slot of must and lie within may, and there must be as
// many as the density's share allows of may.
void expect_between(const pattern& p, const std::string& must, const std::string& may, int density,
                    const std::string& what)
{
    // A fatal check, because the loop below indexes must by the pattern's slots. may has to be
    // written just as long. A failure leaves only this helper, and the calling test carries on.
    ASSERT_EQ(p.size(), must.size()) << what;
    // Whole-number division rounds down: 37 % of 8 slots is 296 / 100 = 2 strikes, and 12 % is 96
    // / 100 = 0, which is how a case can ask for a silent snare.
    const long share = static_cast<long>(density) * static_cast<long>(p.size()) / 100;
    // Slots left blank in may can never strike, so a high density stops at the ones that can:
    // rock's kick at 100 % has a share of 8 but only 4 slots to fill, and 4 strikes are expected.
    const long possible = static_cast<long>(may.size()) - std::count(may.begin(), may.end(), ' ');
    EXPECT_EQ(static_cast<long>(p.size()) - std::count(p.begin(), p.end(), kRest), std::min(share, possible))
        << what << ": '" << text_of(p) << "'";
    // Only blank or not blank counts in must and may; the letters are never compared with the
    // strikes. A slot blank in must but filled in may is left to the seed.
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (must[i] != ' ') {
            EXPECT_NE(p[i], kRest) << what << " slot " << i << ": '" << text_of(p) << "'";
        }
        if (may[i] == ' ') {
            EXPECT_EQ(p[i], kRest) << what << " slot " << i << ": '" << text_of(p) << "'";
        }
    }
}

// One style, meter and pair of densities with the slots they allow. Each must and may string holds
// one measure, one character per slot, so its length is 8 in 4/4, 6 in 3/4 and 6/8, 10 in 5/4 and
// 7 in 7/8.
struct phrase_case {
    const char* name;
    style groove;
    meter measure;
    int bass_density, snare_density;
    // Slots that strike whatever the seed. When the density cuts through a tier, these are the
    // tiers above the cut, and the may string adds the slots of the cut tier.
    const char* bass_must;
    const char* bass_may;
    const char* snare_must;
    const char* snare_may;
};

class StyledPhrase : public ::testing::TestWithParam<phrase_case> {};

}  // namespace

// Runs each case under several seeds, since must and may have to hold for all of them. The last
// seed is beyond the range of a signed 32-bit int.
TEST_P(StyledPhrase, KeepsTheHighestTiersTheDensityReachesAndRestsTheToms)
{
    const phrase_case& c = GetParam();
    for (unsigned seed : {1u, 9u, 123456u, 4000000000u}) {
        // The toms are asked for at 100 %, so their silence in the phrase below comes from the
        // style and not from a density of zero.
        set_phrase(1, c.bass_density, 100, c.snare_density);
        run_srand(seed);
        const phrase_and_fill p = make_shaped_patterns(c.measure, c.groove);
        const std::string what = std::string(c.name) + " seed " + std::to_string(seed);
        expect_between(p.phrase.bass, c.bass_must, c.bass_may, c.bass_density, what + " kick");
        expect_between(p.phrase.snare, c.snare_must, c.snare_may, c.snare_density, what + " snare");
        // Every slot of each tom must be a rest, hence a count equal to the pattern's size.
        for (const pattern* tom : {&p.phrase.tom1, &p.phrase.tom2, &p.phrase.floor_tom})
            EXPECT_EQ(std::count(tom->begin(), tom->end(), kRest), static_cast<long>(tom->size())) << what;
        // The fills thin as they do without a style: toms at 100 % strike wherever the two-hand rule lets them.
        EXPECT_GT(std::count_if(p.fill.tom1.begin(), p.fill.tom1.end(), [](char s) { return s != kRest; }), 0) << what;
    }
}

// 4/4 slots are 1 & 2 & 3 & 4 &. Where must and may agree the tier rule leaves one pattern.
INSTANTIATE_TEST_SUITE_P(
    Tiers, StyledPhrase,
    ::testing::Values(
        phrase_case{"RockAtHalf", style::rock, kFourFour, 50, 50, "A A A A ", "A A A A ", "  E   E ", " EEE EEE"},
        phrase_case{"RockDownToTier2", style::rock, kFourFour, 37, 25, "A   A   ", "A   A   ", "  E   E ", "  E   E "},
        phrase_case{"RockBackboneAlone", style::rock, kFourFour, 13, 12, "A       ", "A       ", "        ",
                    "  E   E "},
        phrase_case{"RockFull", style::rock, kFourFour, 100, 100, "A A A A ", "A A A A ", " EEE EEE", " EEE EEE"},
        phrase_case{"ShuffleIsRock", style::shuffle, kFourFour, 37, 25, "A   A   ", "A   A   ", "  E   E ", "  E   E "},
        phrase_case{"HalftimeSnareOnThree", style::halftime, kFourFour, 25, 13, "A     A ", "A     A ", "    E   ",
                    "    E   "},
        phrase_case{"DiscoFourOnTheFloor", style::disco, kFourFour, 62, 25, "A A A A ", "A A A A ", "  E   E ",
                    "  E   E "},
        phrase_case{"DiscoKickOffTheBeat", style::disco, kFourFour, 75, 50, "A AAA AA", "A AAA AA", "  E  EEE",
                    "  E  EEE"},
        phrase_case{"FunkCutInsideTier1", style::funk, kFourFour, 50, 50, "A  A A  ", "AA AAA A", "  E   E ",
                    " EEEEEEE"},
        phrase_case{"FunkCutInsideTier2", style::funk, kFourFour, 25, 25, "A       ", "A  A A  ", "  E   E ",
                    "  E   E "},
        phrase_case{"RockInThreeFour", style::rock, meter{3, 4}, 17, 34, "A     ", "A     ", "  E E ", "  E E "},
        phrase_case{"RockInSixEight", style::rock, meter{6, 8}, 50, 17, "A  A  ", "A  A  ", "   E  ", "   E  "},
        phrase_case{"FunkInSixEight", style::funk, meter{6, 8}, 50, 50, "A A   ", "AAA AA", "   E  ", " EEEEE"},
        // Other meters: beats 2, off-beats 1, the kick's first beat and the snare's last beat 3.
        phrase_case{"RockInFiveFour", style::rock, meter{5, 4}, 10, 50, "A         ", "A         ", "E E E E E ",
                    "E E E E E "},
        phrase_case{"RockInFiveFourBackbone", style::rock, meter{5, 4}, 50, 10, "A A A A A ", "A A A A A ",
                    "        E ", "        E "},
        phrase_case{"FunkInSevenEight", style::funk, meter{7, 8}, 43, 15, "A A A  ", "A A A  ", "    E  ", "    E  "}),
    [](const auto& info) { return std::string(info.param.name); });

// Two measures of 4/4 are 16 slots, so half density leaves 8 strikes a part. Offset 0 in a measure
// is beat 1, where the kick must be; offsets 2 and 6 are beats 2 and 4, the snare's.
TEST(Styles, RockKeepsItsBackboneInEveryPhraseAtHalfDensity)
{
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        set_phrase(2, 50, 50, 50);
        run_srand(seed);
        const phrase_and_fill p = make_shaped_patterns(kFourFour, style::rock);
        for (std::size_t measure = 0; measure < 2; ++measure) {
            ASSERT_NE(p.phrase.bass[8 * measure], kRest) << "seed " << seed;
            ASSERT_NE(p.phrase.snare[8 * measure + 2], kRest) << "seed " << seed;
            ASSERT_NE(p.phrase.snare[8 * measure + 6], kRest) << "seed " << seed;
        }
    }
}

TEST(Styles, SeedsChooseWhichSlotsOfACutTierStay)
{
    // Rock's snare at 50 % keeps its four tier-3 slots of two measures and four of the eight of
    // tier 1; the kick's share takes all of its slots, so it is the same for every seed.
    std::set<std::string> snares, kicks;
    // Four slots out of eight can be picked in 70 ways, so 40 seeds should give far more than ten
    // different snares; the loose bound spares the test from depending on exact draws.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        set_phrase(2, 50, 50, 50);
        run_srand(seed);
        const phrase_and_fill p = make_shaped_patterns(kFourFour, style::rock);
        snares.insert(text_of(p.phrase.snare));
        kicks.insert(text_of(p.phrase.bass));
    }
    EXPECT_GT(snares.size(), 10u);
    EXPECT_EQ(kicks, std::set<std::string>{"A A A A A A A A "});
}

// Walks the tables for each style but random, whose tiers are empty and which is checked on its
// own at the end. Style names are matched by case, so "Rock" is refused.
TEST(Styles, EveryTableHasATierPerSlotAndABackbone)
{
    for (style groove : {style::rock, style::halftime, style::disco, style::funk, style::shuffle}) {
        EXPECT_EQ(parse_style(style_name(groove)), groove);
        for (const meter& m : {kFourFour, meter{3, 4}, meter{6, 8}, meter{5, 4}, meter{7, 8}, meter{12, 8}}) {
            const std::string what = std::string(style_name(groove)) + " in " + m.label();
            for (style_part part : {style_part::kick, style_part::snare, style_part::hat}) {
                const slot_tiers tiers = style_tiers(groove, part, m);
                ASSERT_EQ(tiers.size(), static_cast<std::size_t>(m.slots_per_measure())) << what;
                EXPECT_TRUE(std::all_of(tiers.begin(), tiers.end(), [](int t) { return t >= 0 && t <= 3; })) << what;
                EXPECT_NE(std::find(tiers.begin(), tiers.end(), 3), tiers.end()) << what;
            }
            // The kick's first slot is in the top tier in every meter, which is why a density that
            // leaves one strike leaves it on beat 1.
            EXPECT_EQ(style_tiers(groove, style_part::kick, m)[0], 3) << what;
        }
    }
    EXPECT_TRUE(style_tiers(style::random, style_part::kick, kFourFour).empty());
    EXPECT_FALSE(parse_style("Rock"));
    EXPECT_EQ(style_names(), "random, rock, halftime, disco, funk, shuffle");
}

TEST(Styles, SetTheHatsTiersAndDiscoOpensItsOffBeats)
{
    set_phrase(1, 50, 0, 0);
    // Half of 8 slots gives the hat four strikes, just enough for the four beats or the four
    // off-beats, so the expected texts do not depend on the draws.
    Density_Hats = 50;
    const phrase_and_fill drums = make_shaped_patterns(kFourFour, style::rock);
    std::mt19937 draws(5);
    // Rock accents the beats: at half density the hat keeps them all.
    EXPECT_EQ(text_of(make_time_keeper_patterns(drums, kFourFour, draws, style::rock).phrase), "F F F F ");
    // Disco's off-beats are its hat's tier 3, and open.
    const time_keeper_patterns disco = make_time_keeper_patterns(drums, kFourFour, draws, style::disco);
    EXPECT_EQ(text_of(disco.phrase), " F F F F");
    set_phrase(1, 50, 0, 0);  // one phrase and its fill
    // The flag picks the instrument: true plays the line on the hat, where disco's off-beats turn
    // from F to O, and false on the ride, which keeps F. The line runs on into the fill, so only
    // its first 8 slots, the phrase, are compared.
    const cymbal_lines hat = build_cymbal_lines(disco, kFourFour, true, style::disco);
    EXPECT_EQ(text_of(hat.time_keeper).substr(0, 8), " O O O O");
    const cymbal_lines ride = build_cymbal_lines(disco, kFourFour, false, style::disco);
    EXPECT_EQ(text_of(ride.time_keeper).substr(0, 8), " F F F F");
}

TEST(Styles, RandomWritesWhatARunWithoutAStyleWrites)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    const std::string answers = "t\n120 2 2 1 60 40 50\n";
    const std::string options = "--seed 99 --midi --stems --meter 3/4";
    const auto plain = test_support::run_program(DRUMDICE_BINARY, answers, dir.path(), "", options);
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    // Both runs write to the same names in the same folder, so the first run's files must be read
    // into memory before the second run starts.
    const std::string wav = test_support::read_file(dir / "t.wav");
    const std::string mid = test_support::read_file(dir / "t.mid");
    const std::string snare = test_support::read_file(dir / "t-snare.wav");
    const auto random =
        test_support::run_program(DRUMDICE_BINARY, answers, dir.path(), "", options + " --style random");
    ASSERT_EQ(random.exit_status, 0) << random.err;
    EXPECT_EQ(random.out, plain.out);
    EXPECT_EQ(test_support::read_file(dir / "t.wav"), wav);
    EXPECT_EQ(test_support::read_file(dir / "t.mid"), mid);
    EXPECT_EQ(test_support::read_file(dir / "t-snare.wav"), snare);
    // The same seed and answers with a real style must print something else; without this, a
    // program that ignored --style would pass the comparisons above.
    const auto rock = test_support::run_program(DRUMDICE_BINARY, answers, dir.path(), "", options + " --style rock");
    ASSERT_EQ(rock.exit_status, 0) << rock.err;
    EXPECT_NE(rock.out, plain.out);
}
