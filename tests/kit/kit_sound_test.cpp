// The default kit measured as a listener hears it, drum by drum, against the range that
// recorded kits span (ForzeeStereo, The Black Pearl and Millo_MultiLayered3 from Debian's
// hydrogen-drumkits, made into kits with from-library; GMRockKit's toms and kick are The Black
// Pearl's files; the README holds the table). The cymbals are held to the hats and cymbals of
// those three, ColomboAcousticDrumkit's, and the AVL kits' (Black Pearl and Red Zeppelin,
// played through from-library); ForzeeStereo's crash, whose octaves take 4.3 s and more to
// fall, is left out of the crash's range. Where a bound is wider than the recordings, the
// comment and the README say why.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "score/drum_kit.h"
#include "score/track_timing.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/sound_report.h"
#include "kit_tool/synth/kit_synth.h"
#include "kit_test_support.h"

namespace {

struct bounds {
    double low, high;
};

// In the report's column order: levels at 0.1, 0.2, 0.3, 0.5, 0.8 s (dB under the peak);
// 40 dB falls at 125 Hz to 8 kHz (s); the highs from 0.2 to 0.4 s (dB); the centroid (Hz).
// A level of kReportEndedDb means the file has ended by then, quieter than any bound.
using drum_bounds = std::array<bounds, 14>;

constexpr double kEnded = kReportEndedDb;

const struct {
    drum which;
    drum_bounds ranges;
} kDrumRanges[] = {
    // The recorded range widened by 1 dB, 0.02 s and 5 % for the measurement's own spread.
    // The kick: at most -22 dB at 0.3 s and -50 dB of late highs (recorded: -26 to -49 dB,
    // -70 to -80 dB); by 0.5 s it is quieter than the one recorded kick that lasts so long.
    // Millo's kicks are cut after 0.06 to 0.15 s and take no part.
    {drum::bass,
     {{{-38.0, -12.3}, {-44.2, -18.9}, {-50.0, -22.0}, {kEnded, -48.8}, {kEnded, -55.5},
       {0.20, 0.41}, {0.21, 0.41}, {0.13, 0.33}, {0.09, 0.25}, {0.08, 0.23}, {0.07, 0.28}, {0.06, 0.34},
       {kEnded, -50.0}, {42.0, 89.0}}}},
    // The tight snare: its files end where it falls under -60 dB of full scale, by 0.35 s,
    // which cuts the highs' fall short (recorded: 0.21 s and more); its attack is a dB louder
    // at 0.1 s.
    {drum::snare,
     {{{-40.8, -23.5}, {-53.5, -35.1}, {kEnded, -39.9}, {kEnded, -50.9}, {kEnded, -56.6},
       {0.15, 0.48}, {0.15, 0.35}, {0.15, 0.48}, {0.15, 0.53}, {0.15, 0.37}, {0.15, 0.37}, {0.15, 0.40},
       {-51.8, -38.2}, {563.0, 1585.0}}}},
    // Toms: late highs between -70 and -38 dB (recorded: -47 to -86 dB). Tom 1 is tuned higher
    // than the recorded high toms (185 Hz against 120 to 170), so its centroid sits above
    // theirs and its lowest mode rings in the 250 Hz octave rather than the 125 Hz one.
    {drum::tom1,
     {{{-29.1, -9.3}, {-32.6, -12.3}, {-36.1, -14.3}, {-49.0, -17.9}, {-40.9, -22.6},
       {0.52, 1.88}, {0.37, 1.45}, {0.42, 0.89}, {0.33, 0.54}, {0.18, 0.42}, {0.10, 0.49}, {0.08, 0.60},
       {-70.0, -38.0}, {113.0, 225.0}}}},
    // Tom 2 falls a few dB further by 0.8 s and its 1 kHz octave a little sooner.
    {drum::tom2,
     {{{-29.4, -6.8}, {-37.8, -9.8}, {-43.3, -11.8}, {-54.0, -16.9}, {-37.0, -20.8},
       {0.42, 1.93}, {0.40, 1.99}, {0.34, 0.85}, {0.23, 0.48}, {0.14, 0.31}, {0.11, 0.27}, {0.09, 0.30},
       {-70.0, -38.0}, {96.0, 231.0}}}},
    {drum::floor_tom,
     {{{-30.0, -9.4}, {-40.4, -12.6}, {-47.7, -15.8}, {-59.2, -21.5}, {-39.0, -26.6},
       {0.35, 1.84}, {0.32, 1.96}, {0.31, 1.23}, {0.22, 0.61}, {0.17, 0.35}, {0.15, 0.63}, {0.14, 1.51},
       {-70.0, -38.0}, {74.0, 290.0}}}},
    // The cymbals, widened alike. A recorded fall that did not reach 40 dB before its file
    // ended (long open hats, crashes and rides of 5 s and more, cut at the kit's 5 s) stands
    // for any fall up to 5 s.
    {drum::hihat_closed,
     {{{-42.7, -12.2}, {-59.1, -23.4}, {kEnded, -40.2}, {kEnded, -58.4}, {kEnded, -68.0},
       {0.13, 0.37}, {0.19, 0.42}, {0.12, 0.33}, {0.09, 0.34}, {0.11, 0.31}, {0.15, 0.32}, {0.12, 0.32},
       {-51.3, -19.7}, {1464.0, 12012.0}}}},
    {drum::hihat_open,
     {{{-21.6, -11.0}, {-23.9, -12.7}, {-30.3, -14.0}, {kEnded, -19.2}, {kEnded, -24.7},
       {0.55, 5.0}, {0.43, 5.0}, {0.46, 5.0}, {0.50, 5.0}, {0.48, 5.0}, {0.51, 5.0}, {0.47, 5.0},
       {-19.4, 1.8}, {895.0, 8901.0}}}},
    {drum::crash,
     {{{-27.7, -8.5}, {-30.7, -9.9}, {-32.7, -11.1}, {-39.1, -14.1}, {-48.2, -17.1},
       {1.13, 5.0}, {1.09, 4.96}, {1.01, 4.60}, {1.01, 5.0}, {1.09, 5.0}, {1.08, 4.90}, {0.92, 3.50},
       {-13.1, 11.1}, {709.0, 7672.0}}}},
    {drum::ride,
     {{{-33.3, -10.1}, {-41.5, -10.2}, {-45.1, -10.3}, {-55.2, -11.8}, {kEnded, -14.8},
       {0.60, 5.0}, {0.62, 5.0}, {0.58, 5.0}, {0.58, 5.0}, {0.54, 4.87}, {0.38, 4.00}, {0.43, 2.89},
       {-21.9, 5.3}, {723.0, 7650.0}}}},
};

std::array<double, 14> columns(const sound_descriptors& d)
{
    std::array<double, 14> c{};
    for (std::size_t i = 0; i < 5; ++i) c[i] = d.level_db[i];
    for (std::size_t i = 0; i < 7; ++i) c[5 + i] = d.fall_40db_seconds[i];
    c[12] = d.late_highs_db;
    c[13] = d.centroid_hz;
    return c;
}

const char* const kColumnNames[14] = {"level at 0.1 s", "level at 0.2 s", "level at 0.3 s", "level at 0.5 s",
                                      "level at 0.8 s", "fall at 125 Hz", "fall at 250 Hz", "fall at 500 Hz",
                                      "fall at 1 kHz",  "fall at 2 kHz",  "fall at 4 kHz",  "fall at 8 kHz",
                                      "late highs",     "centroid"};

TEST(DefaultKitSound, EveryDrumAndCymbalMeasuresWithinTheRangeOfRecordedKits)
{
    const auto& kit = kit_test::synthesised_kit();
    for (const auto& d : kDrumRanges) {
        for (int variant = 1; variant <= kVariantsPerDrum; ++variant) {
            const std::size_t k = kit_file_index(d.which, variant);
            const sound_descriptors sound = describe_sound(kit[k].left, kit[k].right, kFramesPerSecond);
            const std::array<double, 14> values = columns(sound);
            for (std::size_t c = 0; c < values.size(); ++c) {
                EXPECT_GE(values[c], d.ranges[c].low) << kit_file_entry(k).file_name << ", " << kColumnNames[c];
                EXPECT_LE(values[c], d.ranges[c].high) << kit_file_entry(k).file_name << ", " << kColumnNames[c];
            }
            // Every band falls within the file: nothing rings on to the cut.
            for (const double seconds : sound.fall_40db_seconds) EXPECT_GT(seconds, 0.0) << kit_file_entry(k).file_name;
        }
    }
}

TEST(DefaultKitSound, KickRoomLosesItsHighsBeforeItsLows)
{
    const auto& kit = kit_test::synthesised_kit();
    for (int variant = 0; variant < kVariantsPerDrum; ++variant) {
        const std::size_t k = static_cast<std::size_t>(first_variant(drum::bass) + variant);
        const sound_descriptors sound = describe_sound(kit[k].left, kit[k].right, kFramesPerSecond);
        // 125 Hz and 4 kHz octaves.
        EXPECT_LT(2.0 * sound.fall_40db_seconds[5], sound.fall_40db_seconds[0]) << kKitLoadOrder[k].file_name;
    }
}

}  // namespace
