// The default kit measured as a listener hears it, drum by drum, against the range that
// recorded kits span (ForzeeStereo, The Black Pearl and Millo_MultiLayered3 from Debian's
// hydrogen-drumkits, made into kits with from-library; the README holds the table). Where a
// bound is wider than the recordings, the README says why.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "audio/drum_kit.h"
#include "audio/track_timing.h"
#include "kit/sound_report.h"
#include "kit/synth/kit_synth.h"

namespace {

struct bounds {
    double low, high;
};

// In the report's column order: levels at 0.1, 0.2, 0.3, 0.5, 0.8 s (dB under the peak);
// 40 dB falls at 125 Hz to 8 kHz (s); the highs from 0.2 to 0.4 s (dB); the centroid (Hz).
// A level of kReportFloorDb means the hit has ended by then, which is quieter than any bound.
using drum_bounds = std::array<bounds, 14>;

constexpr double kEnded = kReportFloorDb;

const struct {
    drum which;
    drum_bounds ranges;
} kDrumRanges[] = {
    // The kick: at most -22 dB at 0.3 s and -50 dB of late highs (recorded: -26 to -49 dB,
    // -70 to -80 dB); past 0.5 s it is quieter than the one recorded kick that lasts so long.
    {drum::bass,
     {{{-45.0, -13.0}, {-43.0, -19.0}, {-49.0, -22.0}, {-75.0, -45.0}, {kEnded, -55.0},
       {0.25, 0.46}, {0.20, 0.40}, {0.10, 0.34}, {0.10, 0.26}, {0.05, 0.21}, {0.05, 0.26}, {0.05, 0.32},
       {kEnded, -50.0}, {45.0, 104.0}}}},
    // The tight snare: its highs fall a little sooner than the recorded snares' (0.2 against
    // 0.22 s and more), its attack a dB or two louder at 0.1 s.
    {drum::snare,
     {{{-40.0, -23.0}, {-53.0, -36.0}, {kEnded, -40.0}, {kEnded, -51.0}, {kEnded, -57.0},
       {0.08, 0.47}, {0.08, 0.35}, {0.12, 0.46}, {0.15, 0.48}, {0.15, 0.36}, {0.15, 0.36}, {0.15, 0.38},
       {-51.0, -39.0}, {590.0, 1600.0}}}},
    // Toms: late highs between -70 and -38 dB (recorded: -47 to -86 dB). Tom 1 is tuned higher
    // than the recorded high toms, so its centroid and its 1 kHz octave sit above theirs.
    {drum::tom1,
     {{{-28.0, -10.0}, {-32.0, -13.0}, {-35.0, -15.0}, {-48.0, -18.0}, {-40.0, -23.0},
       {0.49, 1.82}, {0.38, 1.60}, {0.38, 1.28}, {0.38, 0.90}, {0.26, 0.52}, {0.17, 0.47}, {0.12, 0.56},
       {-70.0, -38.0}, {119.0, 230.0}}}},
    {drum::tom2,
     {{{-28.4, -7.8}, {-36.8, -10.8}, {-42.3, -12.8}, {-53.0, -17.9}, {-38.0, -21.8},
       {0.44, 1.91}, {0.42, 1.97}, {0.36, 1.98}, {0.31, 1.43}, {0.16, 1.03}, {0.16, 0.65}, {0.13, 0.30},
       {-70.0, -38.0}, {102.0, 220.0}}}},
    {drum::floor_tom,
     {{{-29.0, -10.0}, {-39.4, -13.6}, {-46.7, -16.8}, {-58.2, -22.5}, {-38.0, -27.6},
       {0.36, 1.84}, {0.34, 1.96}, {0.33, 1.87}, {0.27, 1.11}, {0.23, 0.41}, {0.18, 0.61}, {0.16, 1.45},
       {-70.0, -38.0}, {78.0, 276.0}}}},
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

TEST(DefaultKitSound, EveryDrumMeasuresWithinTheRangeOfRecordedKits)
{
    const std::array<sample, kKitFiles> kit = synthesise_kit();
    for (const auto& d : kDrumRanges) {
        for (int variant = 0; variant < kVariantsPerDrum; ++variant) {
            const std::size_t k = static_cast<std::size_t>(first_variant(d.which) + variant);
            const sound_descriptors sound = describe_sound(kit[k].left, kit[k].right, kFramesPerSecond);
            const std::array<double, 14> values = columns(sound);
            for (std::size_t c = 0; c < values.size(); ++c) {
                EXPECT_GE(values[c], d.ranges[c].low) << kKitLoadOrder[k].file_name << ", " << kColumnNames[c];
                EXPECT_LE(values[c], d.ranges[c].high) << kKitLoadOrder[k].file_name << ", " << kColumnNames[c];
            }
            // Every band falls within the file: nothing rings on to the cut.
            for (const double seconds : sound.fall_40db_seconds) EXPECT_GT(seconds, 0.0) << kKitLoadOrder[k].file_name;
        }
    }
}

TEST(DefaultKitSound, KickRoomLosesItsHighsBeforeItsLows)
{
    const std::array<sample, kKitFiles> kit = synthesise_kit();
    for (int variant = 0; variant < kVariantsPerDrum; ++variant) {
        const std::size_t k = static_cast<std::size_t>(first_variant(drum::bass) + variant);
        const sound_descriptors sound = describe_sound(kit[k].left, kit[k].right, kFramesPerSecond);
        // 125 Hz and 4 kHz octaves.
        EXPECT_LT(2.0 * sound.fall_40db_seconds[5], sound.fall_40db_seconds[0]) << kKitLoadOrder[k].file_name;
    }
}

}  // namespace
