// The built program against faults a user can meet: odd answers and damaged kit folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <regex>
#include <sndfile.h>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "score/drum_kit.h"
#include "test_support.h"

namespace {

using test_support::run_program;
using test_support::temp_dir;
using test_support::write_file;

void write_small_kit(const temp_dir& dir)
{
    for (const kit_entry& entry : kKitLoadOrder)
        write_file(dir / entry.file_name, "[kit]\n0.5\n-0.5\n0.25\n-0.25\n");
}

std::string values(std::size_t count, const char* value)
{
    std::string text = "[kit]\n";
    for (std::size_t k = 0; k < count; ++k) (text += value) += '\n';
    return text;
}

struct kit_fault {
    const char* name;
    std::function<void(const temp_dir&)> damage;  // applied to V_04Tom_1.txt's place
    const char* said;                             // what stderr must say about that file
};

class DamagedKit : public ::testing::TestWithParam<kit_fault> {};

}  // namespace

TEST_P(DamagedKit, FinishesTheRunAndSaysWhatIsWrong)
{
    const kit_fault& fault = GetParam();
    const temp_dir dir;
    write_small_kit(dir);
    std::filesystem::remove(dir / "V_04Tom_1.txt");
    fault.damage(dir);

    const auto result = run_program(DRUMDICE_BINARY, "beat\n120 2 1 1 100 100 100\n", dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.err.find("'V_04Tom_1.txt' " + std::string(fault.said)), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("\nLoading drum samples......done.\nRendering tracks.....done.\n"), std::string::npos);
    EXPECT_EQ(result.out.find("drumdice:"), std::string::npos) << "messages stay off stdout";

    std::smatch frames;
    ASSERT_TRUE(std::regex_search(result.out, frames, std::regex(" DataSize: (\\d+)\n")));
    SF_INFO info{};
    SNDFILE* wav = sf_open((dir / "beat.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(wav, nullptr) << sf_strerror(nullptr);
    sf_close(wav);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(std::to_string(info.frames), frames[1].str());
    EXPECT_EQ(std::filesystem::file_size(dir / "beat.wav"), 44 + 4 * static_cast<std::uintmax_t>(info.frames));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedKit,
    ::testing::Values(
        kit_fault{"Missing", [](const temp_dir&) {}, "cannot be opened: No such file or directory"},
        kit_fault{"FolderInItsPlace",
                  [](const temp_dir& d) { std::filesystem::create_directory(d / "V_04Tom_1.txt"); },
                  "cannot be opened: Is a directory"},
        kit_fault{"BinaryGarbage",
                  [](const temp_dir& d) {
                      std::mt19937 random(3);
                      std::string bytes(5000, '\0');
                      for (char& c : bytes) c = static_cast<char>(random());
                      write_file(d / "V_04Tom_1.txt", bytes);
                  },
                  "has 14 value lines that are not numbers"},
        kit_fault{"ValuesBeyondAFloat",
                  [](const temp_dir& d) { write_file(d / "V_04Tom_1.txt", "[kit]\n0.5\n1e39\nnan\n-1e300\ninf\n0.5\n"); },
                  "has 3 values beyond ±1000 (60 dB over full scale), the first on line 3; they are played as ±1000"},
        kit_fault{"NotANumber",
                  [](const temp_dir& d) { write_file(d / "V_04Tom_1.txt", "[kit]\n0.5\n0.5\nnan\n-nan\n"); },
                  "has 2 values that are not a number, the first on line 4; they are played as 0.0"},
        kit_fault{"Silent", [](const temp_dir& d) { write_file(d / "V_04Tom_1.txt", values(400, "0")); },
                  "holds only zeros; its hits are silent"},
        kit_fault{"OneFrame", [](const temp_dir& d) { write_file(d / "V_04Tom_1.txt", values(2, "0.5")); },
                  "holds a single frame, too short to be a drum hit"},
        kit_fault{"OddValueCount", [](const temp_dir& d) { write_file(d / "V_04Tom_1.txt", values(3, "0.5")); },
                  "holds an odd number of values (3)"},
        kit_fault{"LongerThanFiveSeconds",
                  [](const temp_dir& d) { write_file(d / "V_04Tom_1.txt", values(2 * 230000, "0.001")); },
                  "is 5.22 s long"},
        kit_fault{"Empty", [](const temp_dir& d) { write_file(d / "V_04Tom_1.txt", ""); }, "holds no values"},
        // Neither ends: a FIFO nobody writes to, and a device that never runs dry.
        kit_fault{"FifoInItsPlace", [](const temp_dir& d) { ASSERT_EQ(mkfifo((d / "V_04Tom_1.txt").c_str(), 0600), 0); },
                  "is not a regular file"},
        kit_fault{"LinkToADevice",
                  [](const temp_dir& d) { std::filesystem::create_symlink("/dev/zero", d / "V_04Tom_1.txt"); },
                  "is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values as large as a float holds, summed where hits overlap, would make the float stems
// infinite; kept at the bound, every file of the run stays finite.
TEST(HugeKitValues, AreNamedWithTheirLineAndNoFileOfTheRunHoldsAnInfinityOrANaN)
{
    const temp_dir dir;
    for (const kit_entry& entry : kKitLoadOrder)
        write_file(dir / entry.file_name, values(20000, "3.0e38") + "nan\n-3.0e38\n");
    const auto result = run_program(DRUMDICE_BINARY, "beat\n500 2 1 2 100 100 100\n", dir.path(), "",
                                    "--seed 7 --stems --loop");
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.err.find("drumdice: kit file 'V26_snare_tight.txt' has 20001 values beyond ±1000 (60 dB over "
                              "full scale), the first on line 2; they are played as ±1000.\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("drumdice: kit file 'V26_snare_tight.txt' has 1 value that is not a number, on line "
                              "20002; it is played as 0.0."),
              std::string::npos)
        << result.err;
    for (const char* name : {"beat-kick.wav", "beat-snare.wav", "beat-tom1.wav", "beat-tom2.wav", "beat-floor.wav"}) {
        SF_INFO info{};
        SNDFILE* stem = sf_open((dir / name).c_str(), SFM_READ, &info);
        ASSERT_NE(stem, nullptr) << name << ": " << sf_strerror(nullptr);
        std::vector<float> audio(static_cast<std::size_t>(info.frames * info.channels));
        EXPECT_EQ(sf_readf_float(stem, audio.data(), info.frames), info.frames);
        sf_close(stem);
        ASSERT_FALSE(audio.empty());
        EXPECT_TRUE(std::all_of(audio.begin(), audio.end(), [](float v) { return std::isfinite(v); })) << name;
        EXPECT_TRUE(std::any_of(audio.begin(), audio.end(), [](float v) { return std::fabs(v) > 100.0f; })) << name;
    }
}

struct odd_answer {
    const char* name;
    std::string input;
    const char* said;
};

class OddAnswers : public ::testing::TestWithParam<odd_answer> {};

TEST_P(OddAnswers, AreRefusedWithAReasonAndTheRunGoesOn)
{
    const temp_dir dir;
    write_file(dir / "notes", "kept");  // a name cut short at a NUL would have replaced it
    write_small_kit(dir);
    const auto result = run_program(DRUMDICE_BINARY, GetParam().input, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.err.find(GetParam().said), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "beat.wav"));
    EXPECT_EQ(test_support::read_file(dir / "notes"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OddAnswers,
    ::testing::Values(odd_answer{"Word", "beat\nfast\n120 1 1 1 0 0 0\n", "\"fast\" is not a whole number"},
                      odd_answer{"LoneSign", "beat\n120 -\n1 1 1 0 0 0\n", "is not a whole number"},
                      odd_answer{"BeyondThirtyTwoBits", "beat\n120 4294967297\n1 1 1 0 0 0\n", "too large"},
                      odd_answer{"TrackTooLong", "beat\n120 1 100000000 1\n1 1 0 0 0\n", "longer than a WAV file"},
                      odd_answer{"NameTooLong", std::string(220, 'n') + "\nbeat\n120 1 1 1 0 0 0\n",
                                 "type a shorter name"},
                      odd_answer{"NameWithANulCharacter", std::string("notes\0x\nbeat\n120 1 1 1 0 0 0\n", 29),
                                 "cannot hold a NUL character"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LongTrack, IsMadeUnderAnAddressSpaceLimitFarBelowWhatItsAudioWouldTake)
{
    // Twelve minutes of track: 32 million frames, which held as float tracks and a mix would
    // take over 1.5 GB. The limit allows 256 MiB.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory";
#endif
    const temp_dir dir;
    write_small_kit(dir);
    const auto result = run_program(DRUMDICE_BINARY, "long\n120 8 2 15 60 50 50\n", dir.path(), "ulimit -v 262144;");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::smatch frames;
    ASSERT_TRUE(std::regex_search(result.out, frames, std::regex(" DataSize: (\\d+)\n")));
    EXPECT_GT(std::stoll(frames[1].str()), 12 * 60 * 44100 - 44100);
    EXPECT_EQ(std::filesystem::file_size(dir / "long.wav"), 44 + 4 * std::stoull(frames[1].str()));
}

TEST(HugeKitFile, IsNamedWhenTheMemoryRunsOutWhileItLoads)
{
    // Thirty million values, 120 MB as floats; the limit allows 128 MiB of address space,
    // about 90 MiB more than the rest of the run takes.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory";
#endif
    const temp_dir dir;
    write_small_kit(dir);
    std::string text = "[kit]\n";
    text.reserve(60000010);
    for (int k = 0; k < 30000000; ++k) text += "0\n";
    write_file(dir / "V_04Tom_1.txt", text);
    text = std::string();
    const auto result = run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50\n", dir.path(), "ulimit -v 131072;");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("drumdice: out of memory while loading the kit file 'V_04Tom_1.txt'"), std::string::npos)
        << result.err;
}
