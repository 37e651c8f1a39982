// The mixer: fixed gains summed in double, and the trim of the silent end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/mix.h"
#include "audio/track_timing.h"
#include "test_support.h"

namespace {

constexpr std::size_t kFrames = 396900;  // tempo 120, one measure, one repetition of each

struct five_tracks {
    sample t[5];
    five_tracks()
    {
        test_support::set_track(120, 1, 1, 1);
        for (sample& s : t) {
            s.left.assign(kFrames, 0.0f);
            s.right.assign(kFrames, 0.0f);
        }
    }
    sample mix() const
    {
        sample m;
        mix_samples(m, t[0], t[1], t[2], t[3], t[4]);
        return m;
    }
};

}  // namespace

TEST(Mix, AppliesEachInputsGainPerChannel)
{
    // Left and right gains of inputs 1 to 5.
    const double left_gain[5] = {0.6, 0.4, 0.4, 0.4, 0.2};
    const double right_gain[5] = {0.6, 0.4, 0.4, 0.4, 0.3};
    for (int k = 0; k < 5; ++k) {
        five_tracks tracks;
        tracks.t[k].left[0] = 1.0f;
        tracks.t[k].right[0] = 1.0f;
        const sample m = tracks.mix();
        ASSERT_EQ(m.left.size(), 1u);
        EXPECT_EQ(m.left[0], static_cast<float>(left_gain[k])) << "input " << k + 1;
        EXPECT_EQ(m.right[0], static_cast<float>(right_gain[k])) << "input " << k + 1;
    }
}

TEST(Mix, SumsInDoubleWithoutLimiting)
{
    five_tracks tracks;
    for (sample& s : tracks.t) s.left[0] = s.right[0] = 1.0f;
    // Values whose float products would round differently from the double sum.
    tracks.t[0].left[1] = 0.1f;
    tracks.t[1].left[1] = 0.7f;
    tracks.t[4].left[1] = 0.3f;
    const sample m = tracks.mix();
    EXPECT_EQ(m.left[0], 2.0f);
    EXPECT_EQ(m.right[0], 2.0999999f);
    EXPECT_EQ(m.left[1], static_cast<float>(0.1f * 0.6 + 0.7f * 0.4 + 0.0f * 0.4 + 0.0f * 0.4 + 0.3f * 0.2));
}

TEST(Mix, TrimsOnlyTheSilenceAtTheEnd)
{
    five_tracks tracks;
    tracks.t[0].left[10] = 0.5f;
    tracks.t[2].right[kFrames - 1001] = 0.5f;
    const sample m = tracks.mix();
    EXPECT_EQ(m.left.size(), kFrames - 1000);
    EXPECT_EQ(m.right.size(), kFrames - 1000);
    EXPECT_EQ(m.header, "[ASCII 44100Hz, Channels: 2, Samples: " + std::to_string(kFrames - 1000) + ", Flags: 0]");
    EXPECT_EQ(m.left[5], 0.0f);  // silence between hits stays
}

struct last_frame_case {
    float left;
    float right;
    std::size_t kept;
};

class MixTrim : public ::testing::TestWithParam<last_frame_case> {};

TEST_P(MixTrim, DecidesByTheLastFramesValues)
{
    const last_frame_case& c = GetParam();
    five_tracks tracks;
    tracks.t[0].left[99] = 1.0f;
    tracks.t[1].left[kFrames - 1] = c.left;
    tracks.t[1].right[kFrames - 1] = c.right;
    EXPECT_EQ(tracks.mix().left.size(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    LastFrames, MixTrim,
    ::testing::Values(last_frame_case{0.0f, 0.5f, kFrames}, last_frame_case{0.5f, 0.0f, kFrames},
                      last_frame_case{-0.0f, -0.0f, 100}, last_frame_case{1e-30f, 0.0f, kFrames},
                      last_frame_case{0.0f, std::numeric_limits<float>::quiet_NaN(), kFrames}));

TEST(Mix, EmptiesAnAllSilentMix)
{
    const sample m = five_tracks().mix();
    EXPECT_TRUE(m.left.empty());
    EXPECT_TRUE(m.right.empty());
    EXPECT_EQ(m.header, "[ASCII 44100Hz, Channels: 2, Samples: 0, Flags: 0]");
}

TEST(Mix, CountsShortInputsAsSilencePastTheirEnd)
{
    five_tracks tracks;
    tracks.t[3].left.resize(10);
    tracks.t[3].right.clear();
    tracks.t[0].left[kFrames - 1] = 1.0f;
    const sample m = tracks.mix();
    EXPECT_EQ(m.left.size(), kFrames);
    EXPECT_EQ(m.left.back(), 0.6f);
}

TEST(Mix, OverwritesWhateverTheMixRecordHeldBefore)
{
    five_tracks tracks;
    tracks.t[0].left[5] = 1.0f;
    tracks.t[0].right[5] = 1.0f;
    sample m;
    m.left.assign(kFrames, 0.75f);
    m.right.assign(kFrames, -0.0f);
    mix_samples(m, tracks.t[0], tracks.t[1], tracks.t[2], tracks.t[3], tracks.t[4]);
    ASSERT_EQ(m.left.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m.left[i], 0.0f);
        EXPECT_FALSE(std::signbit(m.right[i])) << "silence is stored as positive zero";
    }
    EXPECT_EQ(m.left[5], 0.6f);
}
