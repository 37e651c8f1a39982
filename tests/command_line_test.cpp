// drumdice's options: a table of good and bad command lines, and the built program's answers to them.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
};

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
        option_case{"FlagWithAValue", {"--midi=maybe"}, 2, false, std::nullopt, false, false, "--midi"}),
    [](const auto& info) { return std::string(info.param.name); });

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
