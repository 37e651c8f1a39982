// drumdice's options: a table of good and bad command lines, and the built program's answers to them.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "score/voices.h"
#include "settings/command_line.h"
#include "test_support.h"

namespace {

struct option_case {
    const char* name;
    std::vector<const char*> args;
    int exit_status;          // when the run does not go ahead
    bool runs;
    std::optional<std::uint32_t> seed;
    bool midi, stems;
    const char* said;         // on stdout for help and version, on stderr for a mistake
    double swing = 50.0;
    meter measure = kFourFour;
    bool loop = false;
    std::optional<std::string> kit = std::nullopt;
    style groove = kRandomStyle;
    double humanize = 100.0;
};

constexpr const char* kHumanizeNeedsAStyle = "--humanize: needs a learned --style";

constexpr const char* kNotASeed = "is not a whole number from 0 to 4294967295";

class CommandLine : public ::testing::TestWithParam<option_case> {};

}  // namespace

TEST_P(CommandLine, RunsWithTheOptionsOrSaysWhyNot)
{
    const option_case& c = GetParam();
    std::vector<const char*> argv{"drumdice"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const command_line parsed = parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
    ASSERT_EQ(parsed.run.has_value(), c.runs) << err.str();
    if (c.runs) {
        EXPECT_EQ(parsed.run->seed, c.seed);
        EXPECT_EQ(parsed.run->midi, c.midi);
        EXPECT_EQ(parsed.run->stems, c.stems);
        EXPECT_EQ(parsed.run->swing, c.swing);
        EXPECT_EQ(parsed.run->measure, c.measure);
        EXPECT_EQ(parsed.run->loop, c.loop);
        EXPECT_EQ(parsed.run->kit, c.kit);
        EXPECT_EQ(parsed.run->groove, c.groove);
        EXPECT_EQ(parsed.run->humanize, c.humanize);
        EXPECT_EQ(out.str() + err.str(), "");
        return;
    }
    EXPECT_EQ(parsed.exit_status, c.exit_status);
    const std::string& said = c.exit_status == 0 ? out.str() : err.str();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(c.exit_status == 0 ? err.str() : out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        option_case{"None", {}, 0, true, std::nullopt, false, false, ""},
        option_case{"Seed", {"--seed", "42"}, 0, true, 42u, false, false, ""},
        option_case{"SeedWithEquals", {"--seed=0"}, 0, true, 0u, false, false, ""},
        option_case{"LargestSeed", {"--seed", "4294967295"}, 0, true, 4294967295u, false, false, ""},
        option_case{"MidiAndStems", {"--stems", "--midi"}, 0, true, std::nullopt, true, true, ""},
        option_case{"Help", {"--help"}, 0, false, std::nullopt, false, false, "--stems"},
        option_case{"Version", {"--version"}, 0, false, std::nullopt, false, false, "drumdice " DRUMDICE_VERSION "\n"},
        option_case{"SeedTooLarge", {"--seed", "4294967296"}, 2, false, std::nullopt, false, false, "--seed"},
        option_case{"NegativeSeed", {"--seed", "-1"}, 2, false, std::nullopt, false, false, "--seed"},
        option_case{"SeedNotANumber", {"--seed", "soon"}, 2, false, std::nullopt, false, false, "--seed"},
        // A seed is decimal: leading zeros change nothing, and no other spelling is a seed.
        option_case{"SeedWithALeadingZero", {"--seed", "010"}, 0, true, 10u, false, false, ""},
        option_case{"SeedWithALeadingZeroAndANine", {"--seed", "09"}, 0, true, 9u, false, false, ""},
        option_case{"LargestSeedWithZerosBefore", {"--seed=000004294967295"}, 0, true, 4294967295u, false, false, ""},
        option_case{"SeedInHex", {"--seed", "0x10"}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedWithAnExponent", {"--seed", "1e3"}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedWithATrailingBlank", {"--seed", "5 "}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedWithALeadingBlank", {"--seed", " 5"}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedWithAPlusSign", {"--seed", "+5"}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedWithAMinusSign", {"--seed=-1"}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedWithAPoint", {"--seed", "5.0"}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedPastThirtyTwoBits", {"--seed", "4294967296"}, 2, false, std::nullopt, false, false, kNotASeed},
        option_case{"SeedFarPastThirtyTwoBits", {"--seed", "18446744073709551617"}, 2, false, std::nullopt, false, false,
                    kNotASeed},
        option_case{"EmptySeed", {"--seed="}, 2, false, std::nullopt, false, false, "--seed"},
        option_case{"SeedWithoutValue", {"--seed"}, 2, false, std::nullopt, false, false, "--seed"},
        option_case{"UnknownOption", {"--loud"}, 2, false, std::nullopt, false, false, "--loud"},
        option_case{"StrayArgument", {"beat"}, 2, false, std::nullopt, false, false, "beat"},
        option_case{"FlagWithAValue", {"--midi=maybe"}, 2, false, std::nullopt, false, false, "--midi"},
        option_case{"Swing", {"--swing", "66.7"}, 0, true, std::nullopt, false, false, "", 66.7},
        option_case{"StraightSwing", {"--swing", "50"}, 0, true, std::nullopt, false, false, "",
                    50.0},
        option_case{"SwingInThreeFour", {"--meter", "3/4", "--swing=75.0"}, 0, true, std::nullopt, false, false, "",
                    75.0, meter{3, 4}},
        option_case{"MeterInEighths", {"--meter", "7/8"}, 0, true, std::nullopt, false, false, "", 50.0, meter{7, 8}},
        option_case{"LongestMeter", {"--meter=15/4"}, 0, true, std::nullopt, false, false, "", 50.0, meter{15, 4}},
        option_case{"EveryGrooveOption", {"--loop", "--meter", "12/8", "--midi", "--stems", "--seed", "3"}, 0, true,
                    3u, true, true, "", 50.0, meter{12, 8}, true},
        option_case{"SwingTooSmall", {"--swing", "49"}, 2, false, std::nullopt, false, false, "'49' is not a swing"},
        option_case{"SwingTooLarge", {"--swing", "75.01"}, 2, false, std::nullopt, false, false, "--swing"},
        option_case{"SwingNotANumber", {"--swing", "abc"}, 2, false, std::nullopt, false, false, "'abc'"},
        option_case{"SwingNotANumberInDisguise", {"--swing", "nan"}, 2, false, std::nullopt, false, false, "--swing"},
        option_case{"SwingWithAnExponent", {"--swing", "6e1"}, 2, false, std::nullopt, false, false, "--swing"},
        option_case{"SwingWithAMeterInEighths", {"--swing", "60", "--meter", "6/8"}, 2, false, std::nullopt, false,
                    false, "--meter 6/8"},
        option_case{"MeterOverThree", {"--meter", "4/3"}, 2, false, std::nullopt, false, false, "'4/3' is not a meter"},
        option_case{"MeterTooLong", {"--meter", "16/4"}, 2, false, std::nullopt, false, false, "--meter"},
        option_case{"MeterOfNoBeats", {"--meter", "0/4"}, 2, false, std::nullopt, false, false, "--meter"},
        option_case{"MeterInEighthsNotPlayed", {"--meter", "4/8"}, 2, false, std::nullopt, false, false, "--meter"},
        option_case{"MeterWithoutSlash", {"--meter", "7"}, 2, false, std::nullopt, false, false, "--meter"},
        option_case{"LoopWithAValue", {"--loop=maybe"}, 2, false, std::nullopt, false, false, "--loop"},
        option_case{"Kit", {"--kit", "my kit"}, 0, true, std::nullopt, false, false, "", 50.0, kFourFour, false,
                    "my kit"},
        option_case{"KitWithEquals", {"--loop", "--kit=/usr/share/drumdice/kit"}, 0, true, std::nullopt, false, false,
                    "", 50.0, kFourFour, true, "/usr/share/drumdice/kit"},
        option_case{"KitWithoutFolder", {"--kit"}, 2, false, std::nullopt, false, false, "--kit"},
        // An option of one value given again is said to be, whatever the values.
        option_case{"SwingTwice", {"--swing", "60", "--swing", "70"}, 2, false, std::nullopt, false, false,
                    "drumdice: --swing was given twice: 60 and 70; give it once\n"},
        option_case{"SeedTwice", {"--seed=1", "--seed", "1"}, 2, false, std::nullopt, false, false,
                    "--seed was given twice: 1 and 1; give it once"},
        option_case{"KitThreeTimes", {"--kit", "a", "--kit", "b", "--kit=c"}, 2, false, std::nullopt, false, false,
                    "--kit was given 3 times: a, b and c; give it once"},
        // A learned style grooves on sixteenths.
        option_case{"StyleRock", {"--style", "rock"}, 0, true, std::nullopt, false, false, "", 50.0,
                    meter{4, 4, true}, false, std::nullopt, *parse_style("rock")},
        option_case{"StyleRandomIsTheDefault", {"--style=random"}, 0, true, std::nullopt, false, false, ""},
        option_case{"StyleFunkInSixEight", {"--style", "funk", "--meter", "6/8"}, 0, true, std::nullopt, false, false,
                    "", 50.0, meter{6, 8, true}, false, std::nullopt, *parse_style("funk")},
        // shuffle swings as its drummers do (61 %), unless told otherwise.
        option_case{"ShuffleSwings", {"--style", "shuffle"}, 0, true, std::nullopt, false, false, "", 61.0,
                    meter{4, 4, true}, false, std::nullopt, *parse_style("shuffle")},
        option_case{"ShuffleKeepsTheSwingGiven", {"--swing", "60", "--style", "shuffle"}, 0, true, std::nullopt, false,
                    false, "", 60.0, meter{4, 4, true}, false, std::nullopt, *parse_style("shuffle")},
        option_case{"ShuffleInThreeFour", {"--style", "shuffle", "--meter", "3/4"}, 0, true, std::nullopt, false, false,
                    "", 61.0, meter{3, 4, true}, false, std::nullopt, *parse_style("shuffle")},
        option_case{"ShuffleWithAMeterInEighths", {"--style", "shuffle", "--meter", "12/8"}, 2, false, std::nullopt,
                    false, false, "--meter 12/8"},
        option_case{"UnknownStyle", {"--style", "polka"}, 2, false, std::nullopt, false, false,
                    "'polka' is not a style; give one of random, rock, halftime, disco, funk, shuffle, soul"},
        // A style's name in any case.
        option_case{"StyleInCapitals", {"--style", "Rock"}, 0, true, std::nullopt, false, false, "", 50.0,
                    meter{4, 4, true}, false, std::nullopt, *parse_style("rock")},
        option_case{"StyleInUpperCase", {"--style=HIPHOP"}, 0, true, std::nullopt, false, false, "", 50.0,
                    meter{4, 4, true}, false, std::nullopt, *parse_style("hiphop")},
        option_case{"UnknownStyleQuotedAsTyped", {"--style", "Polka"}, 2, false, std::nullopt, false, false,
                    "'Polka' is not a style"},
        option_case{"ShuffleInCapitalsWithAMeterInEighths", {"--style", "SHUFFLE", "--meter", "6/8"}, 2, false,
                    std::nullopt, false, false, "cannot be shuffle with --meter 6/8"},
        // The answers are questions, not options: the message says so and how to pipe them.
        option_case{"TempoAsAnOption", {"--tempo", "120"}, 2, false, std::nullopt, false, false,
                    "drumdice: --tempo is not an option: the tempo is the second question drumdice asks.\n"
                    "drumdice: answer the questions when asked, or pipe the answers in, several numbers to a line: "
                    "printf 'beat\\n120 4 3 2 60 50 50\\n' | drumdice\nRun 'drumdice --help' for the options.\n"},
        option_case{"BpmWithEquals", {"--bpm=120"}, 2, false, std::nullopt, false, false,
                    "--bpm is not an option: the tempo is the second question drumdice asks."},
        option_case{"DensityAsAnOption", {"--midi", "--Density", "50"}, 2, false, std::nullopt, false, false,
                    "--Density is not an option: the densities are the sixth to ninth questions drumdice asks (the "
                    "ninth with --cymbals)."},
        option_case{"HatsAsAnOption", {"--hihat", "40"}, 2, false, std::nullopt, false, false,
                    "the hi-hats' density is the ninth question drumdice asks with --cymbals."},
        option_case{"NameAsAnArgument", {"beat", "120"}, 2, false, std::nullopt, false, false,
                    "drumdice: these arguments were not expected: beat and 120; drumdice takes its answers from the "
                    "questions it asks.\ndrumdice: answer the questions when asked, or pipe"},
        option_case{"NameAsAnOptionAndAStrayArgument", {"--name", "beat", "7"}, 2, false, std::nullopt, false, false,
                    "drumdice: --name is not an option: the file's name is the first question drumdice asks.\n"
                    "drumdice: this argument was not expected: 7; drumdice takes"},
        option_case{"DashesWithoutAName", {"--=5"}, 2, false, std::nullopt, false, false,
                    "The following argument was not expected: --=5"},
        option_case{"RideWithoutCymbals", {"--ride"}, 2, false, std::nullopt, false, false,
                    "drumdice: --ride requires --cymbals: the ride is one of the cymbals; add --cymbals\n"},
        option_case{"StyleTwice", {"--style", "rock", "--style", "funk"}, 2, false, std::nullopt, false, false,
                    "--style was given twice: rock and funk; give it once"},
        option_case{"MeterTwice", {"--meter", "3/4", "--meter", "nonsense"}, 2, false, std::nullopt, false, false,
                    "--meter was given twice: 3/4 and nonsense; give it once"},
        // A learned style's strikes stray from their places as far as --humanize says.
        option_case{"HumanizeTight", {"--style", "rock", "--humanize", "0"}, 0, true, std::nullopt, false, false, "",
                    50.0, meter{4, 4, true}, false, std::nullopt, *parse_style("rock"), 0.0},
        option_case{"HumanizeTwiceAsLoose", {"--humanize=200", "--style", "funk"}, 0, true, std::nullopt, false, false,
                    "", 50.0, meter{4, 4, true}, false, std::nullopt, *parse_style("funk"), 200.0},
        option_case{"HumanizeWithADecimal", {"--style", "rock", "--humanize", "37.5"}, 0, true, std::nullopt, false,
                    false, "", 50.0, meter{4, 4, true}, false, std::nullopt, *parse_style("rock"), 37.5},
        option_case{"HumanizeAsTheDefault", {"--style", "rock", "--humanize", "100"}, 0, true, std::nullopt, false,
                    false, "", 50.0, meter{4, 4, true}, false, std::nullopt, *parse_style("rock"), 100.0},
        // Without a learned style the jitter is drumdice's own, not drummers': nothing to humanize.
        option_case{"HumanizeWithoutAStyle", {"--humanize", "50"}, 2, false, std::nullopt, false, false,
                    kHumanizeNeedsAStyle},
        option_case{"HumanizeWithRandom", {"--style", "random", "--humanize", "100"}, 2, false, std::nullopt, false,
                    false, kHumanizeNeedsAStyle},
        option_case{"HumanizeTooLarge", {"--style", "rock", "--humanize", "200.5"}, 2, false, std::nullopt, false,
                    false, "'200.5' is not a humanize amount from 0 to 200"},
        option_case{"HumanizeNegative", {"--style", "rock", "--humanize=-1"}, 2, false, std::nullopt, false, false,
                    "'-1' is not a humanize amount"},
        option_case{"HumanizeNotANumber", {"--style", "rock", "--humanize", "loose"}, 2, false, std::nullopt, false,
                    false, "'loose' is not a humanize amount"},
        option_case{"HumanizeWithAnExponent", {"--style", "rock", "--humanize", "1e2"}, 2, false, std::nullopt, false,
                    false, "'1e2' is not a humanize amount"},
        option_case{"HumanizeEmpty", {"--style", "rock", "--humanize="}, 2, false, std::nullopt, false, false,
                    "--humanize"},
        option_case{"HumanizeTwice", {"--style", "rock", "--humanize", "0", "--humanize", "50"}, 2, false,
                    std::nullopt, false, false, "--humanize was given twice: 0 and 50; give it once"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpNamesEveryStemAndReadsAsAMusicianExpects)
{
    const char* argv[] = {"drumdice", "--help"};
    std::ostringstream out, err;
    ASSERT_EQ(parse_command_line(2, argv, out, err).exit_status, 0);
    const std::string help = out.str();
    const std::size_t stems = help.find("  --stems");
    const std::string stems_line = help.substr(stems, help.find('\n', stems) - stems);
    for (const voice_entry& v : kVoiceTable)
        EXPECT_NE(stems_line.find("NAME-" + std::string(v.stem_name) + ".wav"), std::string::npos) << v.stem_name;
    EXPECT_NE(help.find("  --seed N  "), std::string::npos) << help;
    // The parser's own notation: a type after a colon, the options an option needs.
    EXPECT_EQ(help.find("N:N"), std::string::npos) << help;
    EXPECT_EQ(help.find("Needs:"), std::string::npos) << help;
}

TEST(CommandLine, BuiltProgramAsksNothingForHelpAndRefusesAMistakeBeforeAnyQuestion)
{
    const test_support::temp_dir dir;
    const auto help = test_support::run_program(DRUMDICE_BINARY, "", dir.path(), "", "--help");
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("--seed"), std::string::npos);
    EXPECT_EQ(help.out.find("Name this file:"), std::string::npos);

    const auto mistake = test_support::run_program(DRUMDICE_BINARY, "beat\n", dir.path(), "", "--seed x");
    EXPECT_EQ(mistake.exit_status, 2);
    EXPECT_EQ(mistake.out, "");
    EXPECT_NE(mistake.err.find("drumdice --help"), std::string::npos) << mistake.err;
}

TEST(CommandLine, BuiltProgramRefusesABadGrooveBeforeAnyQuestion)
{
    const test_support::temp_dir dir;
    for (const char* arguments : {"--swing 49", "--swing abc", "--meter 4/3", "--meter 16/4", "--meter 4/8",
                                  "--meter 9/8 --swing 60", "--style polka", "--style shuffle --meter 6/8",
                                  "--humanize 50", "--style random --humanize 0", "--style rock --humanize 201",
                                  "--style rock --humanize x"}) {
        const auto result = test_support::run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50\n", dir.path(), "",
                                                      arguments);
        EXPECT_EQ(result.exit_status, 2) << arguments;
        EXPECT_EQ(result.out, "") << arguments;
        EXPECT_NE(result.err.find("drumdice --help"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CommandLine, BuiltProgramPlaysTheKitNamedWithKit)
{
    // No kit in the working directory nor in the data folders: only --kit can find one.
    const test_support::temp_dir dir;
    std::filesystem::create_directory(dir / "my kit");
    std::filesystem::create_directory(dir / "work");
    test_support::write_tiny_kit(dir / "my kit");
    const std::string nowhere = "XDG_DATA_HOME=/nonexistent XDG_DATA_DIRS=/nonexistent";
    const std::string input = "beat\n120 1 1 1 100 100 100\n";

    const auto named = test_support::run_program(DRUMDICE_BINARY, input, dir / "work", nowhere,
                                                 "--seed 5 --kit '" + (dir / "my kit").string() + "'");
    ASSERT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(named.err, "drumdice: playing the kit in '" + (dir / "my kit").string() + "'.\n");
    const auto there = test_support::run_program(DRUMDICE_BINARY, input, dir / "my kit", nowhere, "--seed 5");
    ASSERT_EQ(there.exit_status, 0) << there.err;
    EXPECT_EQ(test_support::read_file(dir / "work" / "beat.wav"), test_support::read_file(dir / "my kit" / "beat.wav"));

    const auto unnamed = test_support::run_program(DRUMDICE_BINARY, input, dir / "work", nowhere, "--seed 5");
    EXPECT_EQ(unnamed.exit_status, 1) << "the working directory holds no kit";
}

TEST(CommandLine, ThreadsAreAWholeNumberFromOneUpAndDefaultToNone)
{
    struct threads_case {
        std::vector<const char*> args;
        std::optional<int> threads;  // none: refused
    };
    for (const threads_case& c : std::vector<threads_case>{{{}, 0},
                                                           {{"--threads", "1"}, 1},
                                                           {{"--threads=08"}, 8},
                                                           {{"--threads", "1024"}, 1024},
                                                           {{"--threads", "0"}, std::nullopt},
                                                           {{"--threads", "1025"}, std::nullopt},
                                                           {{"--threads", "-2"}, std::nullopt},
                                                           {{"--threads", "2.5"}, std::nullopt},
                                                           {{"--threads", "many"}, std::nullopt},
                                                           {{"--threads", "2", "--threads", "3"}, std::nullopt}}) {
        std::vector<const char*> argv{"drumdice"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::ostringstream out, err;
        const command_line parsed = parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
        const std::string given = argv.size() > 1 ? argv.back() : "nothing";
        ASSERT_EQ(parsed.run.has_value(), c.threads.has_value()) << given << ": " << err.str();
        if (c.threads) {
            EXPECT_EQ(parsed.run->threads, *c.threads) << given;
        } else {
            EXPECT_EQ(parsed.exit_status, 2) << given;
            EXPECT_NE(err.str().find("--threads"), std::string::npos) << err.str();
        }
    }
}
