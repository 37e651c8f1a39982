// The eight prompts: what each accepts, what makes it ask again, and how the input may end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/init_stuff.h"
#include "settings/track_settings.h"
#include "test_support.h"

namespace {

using test_support::scripted_input;

constexpr const char* kPrompts[] = {"Name this file:",
                                    "Tempo (BPM):",
                                    "Number of measures (4/4) in drum phrase:",
                                    "Number of phrase repetitions before drum fill:",
                                    "Number of complete phrase repetitions in track:",
                                    "Bass drums--density (0-100%):",
                                    "Toms--------density (0-100%):",
                                    "Snares------density (0-100%):"};

struct dialogue_run {
    std::string out;
    std::string err;
    bool ended = false;
    std::string why_ended;  // what the run says when the input ended
};

dialogue_run ask(const std::string& input, std::string_view longest_suffix = ".wav", const meter& measure = kFourFour,
                 bool cymbals = false)
{
    scripted_input script(input);
    std::ostringstream out, err;
    dialogue_run run;
    try {
        Init_Stuff(script.in(), out, err, longest_suffix, measure, cymbals);
    } catch (const input_ended& e) {
        run.ended = true;
        run.why_ended = e.what();
    }
    run.out = out.str();
    run.err = err.str();
    return run;
}

int count_of(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

std::string all_prompts()
{
    std::string text;
    for (const char* prompt : kPrompts) text += prompt;
    return text;
}

}  // namespace

TEST(Dialogue, PrintsTheEightPromptsWithoutLineBreaksAndFillsEverySetting)
{
    const dialogue_run run = ask("beat\n120\n2\n3\n4\n60\n50\n40\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(run.out, all_prompts());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(filename, "beat");
    EXPECT_EQ(filename2, "beat.wav");
    EXPECT_EQ(BPM, 120);
    EXPECT_EQ(Number_of_Measures, 2);
    EXPECT_EQ(Number_of_phrase_reps, 3);
    EXPECT_EQ(Number_of_complete_reps, 4);
    EXPECT_EQ(Density_Bass, 60);
    EXPECT_EQ(Density_Toms, 50);
    EXPECT_EQ(Density_Snare, 40);
    EXPECT_EQ(track_length, 256);
}

TEST(Dialogue, TakesSeveralAnswersFromOneLine)
{
    const dialogue_run run = ask("beat\n120 2 3\n1\n0 100 7");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(run.out, all_prompts());
    EXPECT_EQ(BPM, 120);
    EXPECT_EQ(Number_of_Measures, 2);
    EXPECT_EQ(Number_of_phrase_reps, 3);
    EXPECT_EQ(Number_of_complete_reps, 1);
    EXPECT_EQ(Density_Snare, 7);
    EXPECT_EQ(track_length, 64);
}

// Each case answers one prompt (the others with valid values); `asked` is how often that
// prompt is printed before an answer is accepted.
struct prompt_case {
    int step;            // 1 to 7: which number prompt the answers go to
    std::string answers; // what is typed there
    int asked;
    int accepted;
    bool hint_on_stderr;
};

class NumberPrompt : public ::testing::TestWithParam<prompt_case> {};

TEST_P(NumberPrompt, AsksAgainUntilAnAnswerIsInRange)
{
    const prompt_case& c = GetParam();
    const std::string valid[] = {"120", "1", "1", "1", "50", "50", "50"};
    std::string input = "name\n";
    for (int step = 1; step <= 7; ++step) input += (step == c.step ? c.answers : valid[step - 1]) + "\n";
    const dialogue_run run = ask(input);
    ASSERT_FALSE(run.ended) << input;
    EXPECT_EQ(count_of(run.out, kPrompts[c.step]), c.asked) << input;
    const int settings[] = {BPM, Number_of_Measures, Number_of_phrase_reps, Number_of_complete_reps,
                            Density_Bass, Density_Toms, Density_Snare};
    EXPECT_EQ(settings[c.step - 1], c.accepted) << input;
    EXPECT_EQ(!run.err.empty(), c.hint_on_stderr) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, NumberPrompt,
    ::testing::Values(prompt_case{1, "19\n20", 2, 20, false}, prompt_case{1, "500", 1, 500, false},
                      prompt_case{1, "501\n499", 2, 499, false}, prompt_case{2, "0\n-1\n1", 3, 1, false},
                      prompt_case{3, "0\n-1\n1", 3, 1, false}, prompt_case{4, "0\n-1\n1", 3, 1, false},
                      prompt_case{5, "-1\n0", 2, 0, false}, prompt_case{6, "100", 1, 100, false},
                      prompt_case{7, "101\n100", 2, 100, false}, prompt_case{1, "+120", 1, 120, false},
                      prompt_case{1, "   \n\n  120", 1, 120, false}));

INSTANTIATE_TEST_SUITE_P(
    Unreadable, NumberPrompt,
    ::testing::Values(prompt_case{1, "fast\n120", 2, 120, true}, prompt_case{1, "-\n120", 2, 120, true},
                      prompt_case{1, "+ 120\n130", 2, 130, true},
                      prompt_case{2, "2147483648\n3", 2, 3, true},
                      prompt_case{2, "99999999999999999999999 5\n4", 2, 4, true},
                      prompt_case{5, "-2147483649\n10", 2, 10, true},
                      prompt_case{5, "abc 20\n30", 2, 30, true}));

TEST(Dialogue, LeavesTextAfterANumberForTheNextPrompt)
{
    // "2x": 2 is out of range, then x is not a number and the rest of its line goes.
    const dialogue_run run = ask("n\n2x\n120\n1 1 1 0 0 0\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(count_of(run.out, kPrompts[1]), 3);  // 2 (out of range), x (not a number), 120
    EXPECT_EQ(BPM, 120);
}

struct name_case {
    std::string typed;
    std::string output_path;
    int asked;
};

class NamePrompt : public ::testing::TestWithParam<name_case> {};

TEST_P(NamePrompt, FormsTheOutputPathFromTheWholeLine)
{
    const name_case& c = GetParam();
    const dialogue_run run = ask(c.typed + "\n120 1 1 1 0 0 0\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(filename2, c.output_path);
    EXPECT_EQ(count_of(run.out, kPrompts[0]), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Names, NamePrompt,
                         ::testing::Values(name_case{"beat", "beat.wav", 1}, name_case{"beat.wav", "beat.wav.wav", 1},
                                           name_case{"   ", "   .wav", 1}, name_case{"\n\nbeat", "beat.wav", 3},
                                           name_case{"my song 1", "my song 1.wav", 1},
                                           name_case{std::string(195, 'n'), std::string(195, 'n') + ".wav", 1},
                                           name_case{std::string(196, 'n') + "\nok", "ok.wav", 2}));

TEST(Dialogue, ExplainsWhyANameIsTooLong)
{
    const dialogue_run run = ask(std::string(300, 'x') + "\nok\n120 1 1 1 0 0 0\n");
    ASSERT_FALSE(run.ended);
    EXPECT_NE(run.err.find("300 characters"), std::string::npos) << run.err;
    EXPECT_EQ(filename, "ok");
}

TEST(Dialogue, StopsWhenTheInputEndsAtAnyPrompt)
{
    const std::string answers[] = {"beat\n", "120\n", "1\n", "1\n", "1\n", "50\n", "50\n"};
    for (int answered = 0; answered <= 7; ++answered) {
        std::string input;
        for (int k = 0; k < answered; ++k) input += answers[k];
        const dialogue_run run = ask(input);
        EXPECT_TRUE(run.ended) << "after " << answered << " answers";
        EXPECT_EQ(count_of(run.out, kPrompts[answered]), 1) << "after " << answered << " answers";
    }
}

TEST(Dialogue, StopsWhenTheInputEndsAfterRefusedAnswers)
{
    EXPECT_TRUE(ask("beat\n19 600 abc -").ended);
    EXPECT_TRUE(ask("\n\n\n").ended);
    EXPECT_TRUE(ask("beat\n120 1 1 1 50 50 -5").ended);
}

// When the input ends, the run says which answers were asked again and why, and which questions
// are left; what was printed on stdout stays the prompts alone.
struct ended_case {
    const char* name;
    std::string input;
    bool cymbals;
    std::vector<std::string> said;
    std::vector<std::string> not_said = {};
};

class InputEnded : public ::testing::TestWithParam<ended_case> {};

TEST_P(InputEnded, SaysWhereTheAnswersWent)
{
    const ended_case& c = GetParam();
    const dialogue_run run = ask(c.input, ".wav", kFourFour, c.cymbals);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.why_ended.rfind("the input ended before every question was answered; no track was made.", 0), 0u)
        << run.why_ended;
    for (const std::string& piece : c.said) EXPECT_NE(run.why_ended.find(piece), std::string::npos) << run.why_ended;
    for (const std::string& piece : c.not_said)
        EXPECT_EQ(run.why_ended.find(piece), std::string::npos) << run.why_ended;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InputEnded,
    ::testing::Values(
        ended_case{"ADensityOutOfRange", "x\n120 4 3 2 150 50 50\n", false,
                   {"\ndrumdice: asked again at \"Bass drums--density (0-100%):\": 150 is not from 0 to 100.\n",
                    "a question asked again takes the next answer in the input.",
                    "\ndrumdice: left unanswered: \"Snares------density (0-100%):\"."}},
        ended_case{"TheNinthQuestion", "x\n120 4 3 2 60 50 50\n", true,
                   {"left unanswered: \"Hi-hats-----density (0-100%):\" (the ninth question, which --cymbals adds)."},
                   {"asked again"}},
        ended_case{"TheNinthAmongOthers", "x\n120 4 3 2 60\n", true,
                   {"left unanswered: \"Toms--------density (0-100%):\" and the 2 questions after it, the last of them "
                    "the ninth, which --cymbals adds."}},
        ended_case{"WhatANumberLeft", "x\n120 4 3 2 60.5 50 50\n", false,
                   {"asked again at \"Toms--------density (0-100%):\": \".5 50 50\" (what was left of \"60.5\") is not "
                    "a whole number, and the line was dropped from there.",
                    "left unanswered: \"Toms--------density (0-100%):\" and \"Snares------density (0-100%):\"."}},
        ended_case{"AnEmptyNameAndATempo", "\nx\n19\n", false,
                   {"asked again at \"Name this file:\": an empty line is not a name.",
                    "asked again at \"Tempo (BPM):\": 19 is not from 20 to 500.",
                    "left unanswered: \"Tempo (BPM):\" and the 6 questions after it."}},
        ended_case{"ACountBelowOne", "x\n120 0\n", false,
                   {"asked again at \"Number of measures (4/4) in drum phrase:\": 0 is less than 1."}},
        ended_case{"ANumberTooLarge", "x\n99999999999 7\n", false,
                   {"asked again at \"Tempo (BPM):\": 99999999999 is too large, and the line was dropped from there."}},
        ended_case{"ATrackTooLong", "x\n120 1 1 3043\n", false,
                   {"asked again at \"Number of complete phrase repetitions in track:\": 3043 makes the track longer "
                    "than a WAV file can hold (about 3 hours 22 minutes)."}},
        ended_case{"ManyAnswersAskedAgain", "x\n1 2 3 4 5 6 7 8\n", false,
                   {"asked again at \"Tempo (BPM):\": 5 is not from 20 to 500.\n",
                    "\ndrumdice: and 3 more answers were asked again.\n"},
                   {"6 is not"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dialogue, PrintsOnlyThePromptsWhenTheInputEnds)
{
    const dialogue_run run = ask("x\n120 4 3 2 150 50 50\n");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.out, std::string(kPrompts[0]) + kPrompts[1] + kPrompts[2] + kPrompts[3] + kPrompts[4] + kPrompts[5] +
                           kPrompts[5] + kPrompts[6] + kPrompts[7]);
    EXPECT_EQ(run.err, "") << "a density out of range is asked again in silence";
}

TEST(Dialogue, SaysWhatANumberLeftForTheNextQuestion)
{
    const dialogue_run run = ask("x\n120 4 3 2 60.5 50 50\n40 30\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(Density_Bass, 60);
    EXPECT_EQ(Density_Toms, 40);
    EXPECT_EQ(run.err, "drumdice: \".5 50 50\" is not a whole number: it is what was left of \"60.5\" after 60 was read "
                       "for \"Bass drums--density (0-100%):\"; type digits, such as 4.\n");
    EXPECT_EQ(ask("x\n120 4 3 2 60 .5\n40 30\n").err,
              "drumdice: \".5\" is not a whole number; type digits, such as 4.\n")
        << "a blank between: not what was left of a number";
}

TEST(Dialogue, AcceptsALastAnswerWithoutALineBreak)
{
    const dialogue_run run = ask("beat\n120 1 1 1 50 50 9");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(Density_Snare, 9);
}

TEST(Dialogue, RefusesAnswersThatMakeTheDrumLineOverflow)
{
    // 2 x 1073741824 x 8 slots leave the 32-bit range already with one repetition each.
    const dialogue_run run = ask("beat\n500\n1073741824\n4\n1 1 1 0 0 0\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(count_of(run.out, kPrompts[2]), 2);
    EXPECT_EQ(Number_of_Measures, 4);
    EXPECT_NE(run.err.find("eighth notes"), std::string::npos) << run.err;
}

TEST(Dialogue, RefusesAnswersThatMakeTheTrackTooLongForAWavFile)
{
    // At tempo 120 a measure lasts 2 s: 1000 measures x 2 plays x 1000 blocks is far past 3 h 22 min.
    const dialogue_run run = ask("beat\n120\n1000\n1\n1000\n1\n0 0 0\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(count_of(run.out, kPrompts[4]), 2);
    EXPECT_EQ(Number_of_complete_reps, 1);
    EXPECT_NE(run.err.find("WAV file"), std::string::npos) << run.err;
}

// The longest track a WAV file holds is the same on a style's grid of sixteenths as on eighths:
// a measure lasts as long on either. Each case answers 1 measure, 1 phrase repetition and then
// blocks of two measures (at 120 BPM, 4 s in 4/4, 3.5 s in 7/8).
struct length_case {
    meter measure;
    int bpm;
    int blocks;
    bool accepted;
};

class TrackLength : public ::testing::TestWithParam<length_case> {};

TEST_P(TrackLength, IsRefusedOnlyPastWhatAWavFileHolds)
{
    const length_case& c = GetParam();
    const std::string answers =
        "beat\n" + std::to_string(c.bpm) + "\n1\n1\n" + std::to_string(c.blocks) + "\n1\n0 0 0\n";
    const dialogue_run run = ask(answers, ".wav", c.measure);
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(Number_of_complete_reps, c.accepted ? c.blocks : 1) << run.err;
    EXPECT_EQ(run.err.find("WAV file") != std::string::npos, !c.accepted) << run.err;
}

constexpr meter kStyledFourFour{4, 4, true};
constexpr meter kStyledSevenEight{7, 8, true};

INSTANTIATE_TEST_SUITE_P(
    AtTheEdge, TrackLength,
    ::testing::Values(length_case{kFourFour, 120, 3042, true}, length_case{kFourFour, 120, 3043, false},
                      // 1 h 42 min, half the longest, with a style.
                      length_case{kStyledFourFour, 120, 1530, true}, length_case{kStyledFourFour, 120, 3042, true},
                      length_case{kStyledFourFour, 120, 3043, false}, length_case{kStyledFourFour, 20, 507, true},
                      length_case{kStyledFourFour, 20, 508, false}, length_case{meter{7, 8}, 120, 3476, true},
                      length_case{kStyledSevenEight, 120, 3476, true},
                      length_case{kStyledSevenEight, 120, 3477, false}));

TEST(Dialogue, CountsADrumLineOfAStyleInSixteenths)
{
    const dialogue_run run = ask("beat\n500\n1073741824\n4\n1 1 1 0 0 0\n", ".wav", kStyledFourFour);
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(Number_of_Measures, 4);
    EXPECT_NE(run.err.find("2147483647 sixteenth notes"), std::string::npos) << run.err;
    EXPECT_EQ(track_length, 2 * 4 * 16);
}

TEST(Dialogue, AcceptsAThreeHourTrackSinceMemoryDoesNotGrowWithTheTrack)
{
    const dialogue_run run = ask("beat\n120\n8\n2\n225\n60 50 50\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Number_of_complete_reps, 225);
    EXPECT_EQ(track_length, 8 * 3 * 8 * 225);
}

TEST(Dialogue, LeavesRoomInTheNameForTheLongestFileTheRunWrites)
{
    const std::string name(189, 'n');  // with "-floor.wav", 199 characters: the most a path may have
    const dialogue_run stems = ask(name + "\n" + name + "n\nbeat\n120 1 1 1 0 0 0\n", "-floor.wav");
    ASSERT_FALSE(stems.ended);
    EXPECT_EQ(filename, name);
    const dialogue_run longer = ask(name + "n\nbeat\n120 1 1 1 0 0 0\n", "-floor.wav");
    EXPECT_EQ(filename, "beat");
    EXPECT_NE(longer.err.find("with \"-floor.wav\""), std::string::npos) << longer.err;
    EXPECT_EQ(ask(name + "n\n120 1 1 1 0 0 0\n").err, "") << "without stems the name fits";
}

TEST(Dialogue, DropsTheCarriageReturnOfAWindowsLineEndFromTheName)
{
    ASSERT_FALSE(ask("beat\r\n120 1 1 1 0 0 0\n").ended);
    EXPECT_EQ(filename, "beat");
    EXPECT_EQ(filename2, "beat.wav");
    ASSERT_FALSE(ask("be\rat\r\n120 1 1 1 0 0 0\n").ended);
    EXPECT_EQ(filename, "be\rat") << "only the line end's CR goes";
}

TEST(Dialogue, QuotesARefusedAnswerWithItsControlBytesEscaped)
{
    // A window title and a screen clear, typed where a number belongs.
    const dialogue_run run = ask("beat\n\x1b]0;owned\x07 \x1b[2J\n120 1 1 1 0 0 0\n");
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(BPM, 120);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
    EXPECT_EQ(run.err.find('\x07'), std::string::npos);
    EXPECT_NE(run.err.find("\"\\x1b]0;owned\\x07 \\x1b[2J\" is not a whole number"), std::string::npos) << run.err;
}
