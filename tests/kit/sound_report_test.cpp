// The sound report measured on signals whose answers are known: decaying sines, white noise,
// silence, a hit that starts late and one that ends early.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "kit_tool/sound_report.h"
#include "kit_tool/synth/noise_source.h"
#include "kit_test_support.h"

namespace {

constexpr int kRate = 44100;

// A sine at hz, amplitude 0.5, falling by exp(-t / tau_seconds), after lead_seconds of silence.
std::vector<float> decaying_sine(double hz, double tau_seconds, double seconds, double lead_seconds = 0.0)
{
    std::vector<float> x(static_cast<std::size_t>((seconds + lead_seconds) * kRate), 0.0f);
    const std::size_t lead = static_cast<std::size_t>(lead_seconds * kRate);
    for (std::size_t n = lead; n < x.size(); ++n) {
        const double t = static_cast<double>(n - lead) / kRate;
        // A quarter turn in: the strike is the first frame, at the peak.
        x[n] = static_cast<float>(0.5 * std::exp(-t / tau_seconds) * std::cos(2.0 * std::numbers::pi * hz * t));
    }
    return x;
}

TEST(SoundReport, ReadsADecayingSinesLevelsFallAndCentroid)
{
    constexpr double kTau = 0.2;
    const std::vector<float> x = decaying_sine(200.0, kTau, 3.0);
    const sound_descriptors d = describe_sound(x, x, kRate);
    for (std::size_t i = 0; i < kReportLevelSeconds.size(); ++i) {
        // exp(-t / tau) in dB, and a sine's RMS 3 dB under its peak.
        const double expected = -8.6859 * kReportLevelSeconds[i] / kTau - 3.01;
        EXPECT_NEAR(d.level_db[i], expected, 0.3) << kReportLevelSeconds[i] << " s";
    }
    // 40 dB takes ln(100) time constants, 0.92 s; the 250 Hz octave holds the sine.
    EXPECT_NEAR(d.fall_40db_seconds[1], 0.921, 0.03);
    EXPECT_LT(d.late_highs_db, -90.0);
    EXPECT_NEAR(d.centroid_hz, 200.0, 10.0);
}

TEST(SoundReport, MeasuresTheSameHitTheSameWhenItStartsLate)
{
    const std::vector<float> prompt = decaying_sine(90.0, 0.1, 2.0);
    const std::vector<float> late = decaying_sine(90.0, 0.1, 2.0, 0.25);
    const sound_descriptors a = describe_sound(prompt, prompt, kRate);
    const sound_descriptors b = describe_sound(late, late, kRate);
    for (std::size_t i = 0; i < kReportLevelSeconds.size(); ++i) EXPECT_NEAR(a.level_db[i], b.level_db[i], 0.01);
    for (std::size_t i = 0; i < kReportBandHz.size(); ++i)
        EXPECT_NEAR(a.fall_40db_seconds[i], b.fall_40db_seconds[i], 0.011) << kReportBandHz[i] << " Hz";
    EXPECT_NEAR(a.centroid_hz, b.centroid_hz, 0.5);
}

TEST(SoundReport, FindsWhiteNoisesHighsAndCentroidWhereTheyBelong)
{
    noise_source noise(5);
    std::vector<float> left(kRate), right(kRate);
    for (std::size_t n = 0; n < left.size(); ++n) {
        left[n] = static_cast<float>(0.5 * noise.next());
        right[n] = static_cast<float>(0.5 * noise.next());
    }
    const sound_descriptors d = describe_sound(left, right, kRate);
    // 91 % of white noise lies above 2 kHz, over four times the attack's length: +5.6 dB.
    EXPECT_NEAR(d.late_highs_db, 10.0 * std::log10(4.0 * (22050.0 - 2000.0) / 22050.0), 0.7);
    EXPECT_NEAR(d.centroid_hz, 11025.0, 400.0);
    // Steady noise never falls: every band runs to the end of the file.
    for (const double seconds : d.fall_40db_seconds) EXPECT_LT(seconds, 0.0);
}

TEST(SoundReport, PutsLevelsPastTheEndAndSilenceAtTheFloor)
{
    const std::vector<float> short_hit = decaying_sine(300.0, 0.02, 0.15);
    const sound_descriptors d = describe_sound(short_hit, short_hit, kRate);
    EXPECT_GT(d.level_db[0], -60.0);
    EXPECT_EQ(d.level_db[2], kReportEndedDb);
    EXPECT_EQ(d.level_db[4], kReportEndedDb);
    EXPECT_EQ(d.late_highs_db, kReportFloorDb);

    const std::vector<float> silence(kRate, 0.0f);
    const sound_descriptors s = describe_sound(silence, silence, kRate);
    for (const double db : s.level_db) EXPECT_EQ(db, kReportEndedDb);
    EXPECT_EQ(s.centroid_hz, 0.0);
    EXPECT_EQ(s.late_highs_db, kReportFloorDb);
}

TEST(SoundReport, CheckPrintsARowPerKitFileAfterTheCheckItself)
{
    kit_test::temp_folder folder;
    // The kick alone: a 60 Hz sine dying with a time constant of 0.1 s, for a second.
    std::string text = "H\n";
    for (const float v : decaying_sine(60.0, 0.1, 1.0)) text += std::to_string(v) + "\n" + std::to_string(v) + "\n";
    kit_test::write_file(folder / "V_23_kick_big_amb.txt", text);
    kit_test::write_file(folder / "V_24_kick_big_amb.txt", "H\n");
    kit_test::write_file(folder / "V_25_kick_big_amb.txt", "H\n0\n0\n0\n0\n");
    kit_test::write_file(folder / "V_26_kick_big_amb.txt", "H\n0.5\n3.0e38\n0.25\n0.25\n");

    const kit_test::run_result run = kit_test::run_kit_program({"check", "--sound", folder.path().string()});
    EXPECT_EQ(run.exit_status, 1);  // the kit is incomplete, as the check says
    const std::string& out = run.out;
    const std::size_t report = out.find("\n                          level against the peak (dB)");
    ASSERT_NE(report, std::string::npos) << out;
    // -8.7 dB a tenth of a second; 3 dB under the peak, less 0.6 dB as the 20 ms window
    // holds 1.2 cycles of 60 Hz.
    EXPECT_NE(out.find("V_23_kick_big_amb.txt     -11.1  -19.8  -28.5  -45.9  -71.9", report), std::string::npos)
        << out;
    // What the loader calls damaged is not described but named, in the check's own words.
    for (const char* row : {"V_24_kick_big_amb.txt    damaged: holds no values; its hits are silent\n",
                            "V_25_kick_big_amb.txt    damaged: holds only zeros; its hits are silent\n",
                            "V_26_kick_big_amb.txt    damaged: has 1 value beyond ±1000 (60 dB over full scale), "
                            "on line 3; it is played as ±1000\n"}) {
        EXPECT_NE(out.find(row, report), std::string::npos) << row << out;
        const std::string problem = std::string(row).substr(std::string(row).find("damaged: ") + 9);
        EXPECT_LT(out.find(problem), report) << problem << out;
    }
    EXPECT_NE(out.find("V_08Floor_tom.txt        missing\n", report), std::string::npos) << out;
    // A cymbal without any file gets no rows.
    EXPECT_EQ(out.find("V_01_crash.txt", report), std::string::npos) << out;

    const kit_test::run_result plain = kit_test::run_kit_program({"check", folder.path().string()});
    EXPECT_EQ(plain.out, out.substr(0, report));
}

TEST(SoundReport, CheckReportsACymbalThatHasAnyFileLikeTheDrums)
{
    kit_test::temp_folder folder;
    std::string text = "H\n";
    for (const float v : decaying_sine(600.0, 0.5, 1.0)) text += std::to_string(v) + "\n" + std::to_string(v) + "\n";
    // A 600 Hz sine dying with a time constant of 0.5 s: 1.7 dB each tenth of a second.
    kit_test::write_file(folder / "V_02_ride.txt", text);

    const kit_test::run_result run = kit_test::run_kit_program({"check", "--sound", folder.path().string()});
    const std::size_t report = run.out.find("\n                          level against the peak (dB)");
    ASSERT_NE(report, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("V_01_ride.txt            missing\n", report), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("V_02_ride.txt              -4.7   -6.5   -8.2  -11.7  -16.9", report), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("V_01_crash.txt", report), std::string::npos) << run.out;
}

}  // namespace
