// The pattern generator: thinning, the bass drum's off-beats, the two-hand rule, layout, print-out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "patterns/pattern.h"
#include "score/random_generator.h"
#include "test_support.h"

namespace {

pattern from(const std::string& text) { return pattern(text.begin(), text.end()); }
std::string text_of(const pattern& p) { return std::string(p.begin(), p.end()); }

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int k = 0; k < times; ++k) all += text;
    return all;
}

// thin_out as first described: recount the strikes before every draw.
void thin_out_by_recounting(pattern& p, int density)
{
    const long long length = static_cast<long long>(p.size());
    const long long target = density * length / 100;
    while (not_blank(p) > target) p[std::rand() % length] = kRest;
}

// thin_out with a running count and the C library's rand(), for patterns too long to recount.
void thin_out_with_c_library_rand(pattern& p, int density)
{
    const long long length = static_cast<long long>(p.size());
    const long long target = density * length / 100;
    long long strikes = not_blank(p);
    while (strikes > target) {
        char& slot = p[static_cast<std::size_t>(std::rand() % length)];
        if (slot != kRest) --strikes;
        slot = kRest;
    }
}

}  // namespace

TEST(ClearOdds, BlanksEveryOddSlotAndKeepsTheBeats)
{
    pattern eight = from("AAAAAAAA");
    clear_odds(eight);
    EXPECT_EQ(text_of(eight), "A A A A ");
    pattern one = from("A");
    clear_odds(one);
    EXPECT_EQ(text_of(one), "A");
    pattern none;
    clear_odds(none);
    EXPECT_TRUE(none.empty());
}

struct beats_case {
    meter measure;
    std::string two_measures_after;  // two full measures once the off-beats are cleared
};

class ClearOffBeats : public ::testing::TestWithParam<beats_case> {};

TEST_P(ClearOffBeats, KeepsOnlyTheBeatsOfEachMeasure)
{
    const beats_case& c = GetParam();
    pattern p(2 * static_cast<std::size_t>(c.measure.slots_per_measure()), 'A');
    clear_off_beats(p, c.measure);
    EXPECT_EQ(text_of(p), c.two_measures_after) << c.measure.label();
}

INSTANTIATE_TEST_SUITE_P(
    Meters, ClearOffBeats,
    ::testing::Values(beats_case{{4, 4}, "A A A A A A A A "}, beats_case{{1, 4}, "A A "},
                      beats_case{{3, 4}, "A A A A A A "}, beats_case{{15, 4}, repeated("A ", 30)},
                      beats_case{{3, 8}, "A  A  "}, beats_case{{5, 8}, "A A  A A  "},
                      beats_case{{6, 8}, "A  A  A  A  "}, beats_case{{7, 8}, "A A A  A A A  "},
                      beats_case{{9, 8}, "A  A  A  A  A  A  "}, beats_case{{12, 8}, "A  A  A  A  A  A  A  A  "}));

TEST(ClearOffBeats, IsClearOddsInFourFourAndLeavesAPartMeasureToItsOwnSlots)
{
    pattern odd_length = from("AAAAAAAAAAA");
    pattern by_meter = odd_length;
    clear_odds(odd_length);
    clear_off_beats(by_meter, kFourFour);
    EXPECT_EQ(by_meter, odd_length);
    pattern seven = from("AAAAAAAAAA");
    clear_off_beats(seven, meter{7, 8});
    EXPECT_EQ(text_of(seven), "A A A  A A");
}

TEST(Meters, ParseOnlyTheMetersPlayed)
{
    for (const char* good : {"1/4", "4/4", "15/4", "3/8", "5/8", "6/8", "7/8", "9/8", "12/8"})
        EXPECT_EQ(parse_meter(good).value_or(meter{0, 0}).label(), good);
    for (const char* bad : {"", "/4", "4/", "0/4", "16/4", "4/3", "4/8", "8/8", "11/8", "4/16", "-3/4", "+3/4",
                            " 3/4", "3/4 ", "3/ 4", "3/4/4", "100/4", "3:4", "three/4"})
        EXPECT_FALSE(parse_meter(bad).has_value()) << bad;
    EXPECT_EQ((meter{7, 8}.slots_per_measure()), 7);
    EXPECT_EQ((meter{7, 4}.slots_per_measure()), 14);
}

TEST(StrikeCounts, CountEveryCharacterButTheSpace)
{
    EXPECT_EQ(not_blank(from(std::string("a\t\0Z  ", 6))), 4);
    EXPECT_EQ(not_blank(pattern{}), 0);
    EXPECT_EQ(number_of_drumstrikes(' ', ' ', ' ', ' '), 0);
    EXPECT_EQ(number_of_drumstrikes('B', 'C', 'D', 'E'), 4);
    EXPECT_EQ(number_of_drumstrikes('\t', ' ', '\0', ' '), 2);
}

struct thin_case {
    int density;
    int slots;
    int kept;
};

class ThinOut : public ::testing::TestWithParam<thin_case> {};

TEST_P(ThinOut, KeepsTheExactIntegerShareOfTheSlots)
{
    const thin_case& c = GetParam();
    run_srand(7);
    pattern p(static_cast<std::size_t>(c.slots), 'B');
    thin_out(p, c.density);
    EXPECT_EQ(not_blank(p), c.kept);
}

// Density 29 on 200 slots is 58, where 29 x 0.01 x 200 in double truncates to 57.
INSTANTIATE_TEST_SUITE_P(Targets, ThinOut,
                         ::testing::Values(thin_case{50, 8, 4}, thin_case{99, 8, 7}, thin_case{12, 8, 0},
                                           thin_case{13, 8, 1}, thin_case{29, 200, 58}, thin_case{58, 200, 116},
                                           thin_case{100, 24, 24}, thin_case{0, 24, 0}, thin_case{0, 0, 0},
                                           thin_case{0, 16000, 0}));

TEST(ThinOut, DrawsExactlyAsRecountingBeforeEveryDrawWould)
{
    for (unsigned seed : {1u, 2u, 99u}) {
        for (int density : {0, 13, 50, 87}) {
            pattern fast(200, 'C'), slow(200, 'C');
            fast[3] = slow[3] = kRest;
            run_srand(seed);
            thin_out(fast, density);
            const int after_fast = run_rand();
            std::srand(seed);
            thin_out_by_recounting(slow, density);
            EXPECT_EQ(text_of(fast), text_of(slow)) << "seed " << seed << " density " << density;
            EXPECT_EQ(after_fast, std::rand()) << "the two took a different number of draws";
        }
    }
}

TEST(ThinOut, DrawsTheSlotsTheCLibraryGeneratorNamesForLongAndOddLengths)
{
    // Lengths around the powers of two and past 2^15 and 2^16, where a remainder taken
    // another way than by division would show.
    for (std::size_t length : {1u, 2u, 3u, 7u, 255u, 16000u, 32767u, 32768u, 40000u, 65537u, 131071u}) {
        for (int density : {0, 50}) {
            pattern ours(length, 'D'), model(length, 'D');
            run_srand(static_cast<unsigned>(length));
            std::srand(static_cast<unsigned>(length));
            thin_out(ours, density);
            thin_out_with_c_library_rand(model, density);
            ASSERT_EQ(ours, model) << "length " << length << " density " << density;
            ASSERT_EQ(run_rand(), std::rand()) << "length " << length << ": a different number of draws";
        }
    }
}

TEST(ThinOut, TakesNoDrawWhenThePatternIsSparseEnough)
{
    pattern bass(16, 'A');
    clear_odds(bass);
    const pattern before = bass;
    run_srand(5);
    thin_out(bass, 50);
    EXPECT_EQ(run_rand(), random_generator(5)());
    EXPECT_EQ(bass, before);
}

TEST(TwoHandRule, LeavesAtMostTwoOfTheFourPerSlotAndTouchesNoQuieterSlot)
{
    for (unsigned seed = 1; seed <= 50; ++seed) {
        run_srand(seed);
        pattern a = from("BBBB B  "), b = from("CCC C C "), c = from("DD DD  D"), d = from("E EEE   ");
        const pattern a0 = a, b0 = b, c0 = c, d0 = d;
        two_hand_rule(a, b, c, d);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int before = number_of_drumstrikes(a0[i], b0[i], c0[i], d0[i]);
            const int after = number_of_drumstrikes(a[i], b[i], c[i], d[i]);
            EXPECT_EQ(after, before > 2 ? 2 : before) << "seed " << seed << " slot " << i;
            // Only strikes are ever removed.
            for (const auto& [now, was] : {std::pair{&a, &a0}, {&b, &b0}, {&c, &c0}, {&d, &d0}})
                EXPECT_TRUE((*now)[i] == (*was)[i] || (*now)[i] == kRest);
        }
    }
}

TEST(TwoHandRule, PicksOfARestingPatternChangeNothingButStillDraw)
{
    // Only the second to fourth strike: draws of 0 (the first pattern) are retried.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        run_srand(seed);
        pattern a = from(" "), b = from("C"), c = from("D"), d = from("E");
        two_hand_rule(a, b, c, d);
        EXPECT_EQ(text_of(a), " ");
        EXPECT_EQ(number_of_drumstrikes(a[0], b[0], c[0], d[0]), 2);
    }
}

TEST(TwoHandRule, RemovesTheStrikeTheDrawNames)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // Remainder 3 names the fourth pattern, which rests here: that draw changes nothing.
        std::srand(seed);
        int pick = 0;
        do pick = std::rand() % 4;
        while (pick == 3);
        run_srand(seed);
        pattern p[4] = {from("B"), from("C"), from("D"), from(" ")};
        two_hand_rule(p[0], p[1], p[2], p[3]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k][0] == kRest, k == pick) << "seed " << seed << " pattern " << k;
    }
}

TEST(BuildDrumLine, PlaysThePhraseThenTheFillInEveryBlock)
{
    test_support::set_track(120, 1, 3, 2);
    pattern line(64, kRest);
    build_drum_line(line, from("PPPPPPPP"), from("FFFFFFFF"));
    const std::string phrase(8, 'P'), fill(8, 'F');
    EXPECT_EQ(text_of(line), phrase + phrase + phrase + fill + phrase + phrase + phrase + fill);

    test_support::set_track(120, 2, 1, 1);
    pattern short_line(32, kRest);
    build_drum_line(short_line, from("ab  cd  ef  gh  "), from("1 2 3 4 5 6 7 8 "));
    EXPECT_EQ(text_of(short_line), "ab  cd  ef  gh  1 2 3 4 5 6 7 8 ");
}

TEST(BuildDrumLine, LaysOutMeasuresOfTheMeter)
{
    // Two measures of 7/8 a pattern, played twice and then the fill, in two blocks: 84 slots.
    test_support::set_track(120, 2, 2, 2);
    pattern line(84, kRest);
    const std::string phrase = "p1p2p3p4p5p6p7", fill = "f1f2f3f4f5f6f7";
    build_drum_line(line, from(phrase), from(fill), 7);
    EXPECT_EQ(text_of(line), repeated(phrase + phrase + fill, 2));
}

TEST(PrintoutVector, WritesTheSlotsAndALineBreak)
{
    std::ostringstream out;
    printout_vector(from("A  B  "), out);
    printout_vector(pattern{}, out);
    EXPECT_EQ(out.str(), "A  B  \n\n");
}
