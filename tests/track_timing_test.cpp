// Tempo to frames, with the float rounding that makes some tempos one frame short per slot.
#include <gtest/gtest.h>

#include <set>

#include "score/track_timing.h"
#include "settings/track_settings.h"
#include "test_support.h"

struct timing_row {
    int bpm;
    double beat_count;
    float beats_per_second;
    float track_duration;
    int track_frames;
    int frames_per_slot;
    int jitter_range;
};

class TrackTiming : public ::testing::TestWithParam<timing_row> {};

TEST_P(TrackTiming, MatchesTheWorkedValues)
{
    const timing_row& row = GetParam();
    const track_timing t = timing_for(row.bpm, row.beat_count);
    EXPECT_EQ(t.beats_per_second, row.beats_per_second);
    EXPECT_EQ(t.track_duration, row.track_duration);
    EXPECT_EQ(t.track_frames, row.track_frames);
    EXPECT_EQ(t.frames_per_slot, row.frames_per_slot);
    EXPECT_EQ(t.jitter_range, row.jitter_range);
}

INSTANTIATE_TEST_SUITE_P(WorkedRows, TrackTiming,
                         ::testing::Values(timing_row{120, 16, 2.0f, 8.0f, 573300, 11025, 735},
                                           timing_row{64, 16, static_cast<float>(64 / 60.0), 14.999999f, 881999,
                                                      20671, 1378},
                                           timing_row{20, 8, static_cast<float>(20 / 60.0), 24.0f, 1278900,
                                                      66149, 4409},
                                           timing_row{500, 8, static_cast<float>(500 / 60.0), 0.96000004f, 262836,
                                                      2646, 176},
                                           // 63 eighths of 7/8: 15.75 s at tempo 120.
                                           timing_row{120, 31.5, 2.0f, 15.75f, 915075, 11025, 735},
                                           timing_row{64, 31.5, static_cast<float>(64 / 60.0), 29.531248f, 1522828,
                                                      20671, 1378}));

TEST(TrackTiming, CountsHalfABeatForAnOddNumberOfEighths)
{
    test_support::set_track(120, 3, 2, 1);
    track_length = 63;  // three measures of 7/8, twice and the fill
    EXPECT_EQ(timing_from_settings().beat_count, 31.5);
    EXPECT_EQ(timing_from_settings().track_frames, 915075);
    EXPECT_EQ(test_support::plan_from_settings(meter{7, 8}).loop_frames, 63 * 11025) << "the slot grid's own period";
}

struct swing_row {
    double percent;
    int frames_per_slot;
    int delay;
};

class SwingDelay : public ::testing::TestWithParam<swing_row> {};

TEST_P(SwingDelay, RoundsTheShareOfTheSlotToTheNearestFrame)
{
    const swing_row& row = GetParam();
    EXPECT_EQ(swing_delay_frames(row.percent, row.frames_per_slot), row.delay);
}

// 66.7 of 11025: 3682.35 frames; 62.5 of 9450: 2362.5, which rounds up; 75: half a slot.
INSTANTIATE_TEST_SUITE_P(Shares, SwingDelay,
                         ::testing::Values(swing_row{50.0, 11025, 0}, swing_row{66.7, 11025, 3682},
                                           swing_row{62.5, 9450, 2363}, swing_row{75.0, 11025, 5513},
                                           swing_row{75.0, 2646, 1323}, swing_row{50.1, 66149, 132}));

TEST(TrackTiming, LosesAFramePerSlotAtExactlyFifteenTempos)
{
    const std::set<int> short_by_one = {20, 24, 28, 36, 40, 56, 72, 147, 175, 189, 245, 294, 350, 378, 490};
    for (int bpm = 20; bpm <= 500; ++bpm) {
        const int exact = 1323000 / bpm;
        EXPECT_EQ(timing_for(bpm, 8).frames_per_slot, short_by_one.count(bpm) ? exact - 1 : exact) << bpm;
    }
}

TEST(TrackTiming, KeepsFloatWidthsForLargeBeatCounts)
{
    // 8 hours of beats at tempo 60: the duration is held as a float before the tail is added.
    const track_timing t = timing_for(60, 28800);
    EXPECT_EQ(t.track_duration, 28800.0f);
    EXPECT_EQ(t.track_frames, (28800 + 5) * 44100);
}
