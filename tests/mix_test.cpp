// The mixer: fixed gains summed in double, and the trim of the silent end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "audio/mix.h"
#include "audio/mix_stream.h"
#include "score/track_timing.h"
#include "test_support.h"

namespace {

constexpr std::size_t kFrames = 396900;  // tempo 120, one measure, one repetition of each

// Five drum tracks whose hits are single frames of the values a test puts there.
struct five_tracks {
    drum_track t[5];
    std::deque<sample> variants;  // stable addresses for the tracks to refer to

    five_tracks()
    {
        test_support::set_track(120, 1, 1, 1);
        for (drum_track& track : t) {
            track.frames = static_cast<std::int64_t>(kFrames);
            track.header = standard_header(static_cast<int>(kFrames));
        }
    }
    // Track k sounds left and right at frame; each value is a variant of its own.
    void put(int k, std::size_t frame, float left, float right)
    {
        drum_track& track = t[k];
        const auto same = [&](const sample* v) {
            return v != nullptr && std::memcmp(&v->left[0], &left, 4) == 0 && std::memcmp(&v->right[0], &right, 4) == 0;
        };
        int slot = 0;
        while (slot < 5 && track.variants[static_cast<std::size_t>(slot)] != nullptr &&
               !same(track.variants[static_cast<std::size_t>(slot)]))
            ++slot;
        ASSERT_LT(slot, 5) << "five different values a track at most";
        if (track.variants[static_cast<std::size_t>(slot)] == nullptr) {
            sample& v = variants.emplace_back();
            v.left = {left};
            v.right = {right};
            track.variants[static_cast<std::size_t>(slot)] = &v;
        }
        const hit h{static_cast<std::int32_t>(frame), static_cast<std::int16_t>(slot)};
        track.hits.insert(std::upper_bound(track.hits.begin(), track.hits.end(), h,
                                           [](const hit& a, const hit& b) { return a.start_frame < b.start_frame; }),
                          h);
        track.longest_hit = 1;
        track.sound_end = std::max(track.sound_end, static_cast<std::int64_t>(frame) + 1);
    }
    // The mix, made block by block into a held record.
    sample mix()
    {
        mix_record m;
        mix_samples(m, t[0], t[1], t[2], t[3], t[4]);
        return test_support::held(m);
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
        tracks.put(k, 0, 1.0f, 1.0f);
        const sample m = tracks.mix();
        ASSERT_EQ(m.left.size(), 1u);
        EXPECT_EQ(m.left[0], static_cast<float>(left_gain[k])) << "input " << k + 1;
        EXPECT_EQ(m.right[0], static_cast<float>(right_gain[k])) << "input " << k + 1;
    }
}

TEST(Mix, SumsInDoubleWithoutLimiting)
{
    five_tracks tracks;
    for (int k = 0; k < 5; ++k) tracks.put(k, 0, 1.0f, 1.0f);
    // Values whose float products would round differently from the double sum.
    tracks.put(0, 1, 0.1f, 0.0f);
    tracks.put(1, 1, 0.7f, 0.0f);
    tracks.put(4, 1, 0.3f, 0.0f);
    const sample m = tracks.mix();
    EXPECT_EQ(m.left[0], 2.0f);
    EXPECT_EQ(m.right[0], 2.0999999f);
    EXPECT_EQ(m.left[1], static_cast<float>(0.1f * 0.6 + 0.7f * 0.4 + 0.0f * 0.4 + 0.0f * 0.4 + 0.3f * 0.2));
}

TEST(Mix, TrimsOnlyTheSilenceAtTheEnd)
{
    five_tracks tracks;
    tracks.put(0, 10, 0.5f, 0.0f);
    tracks.put(2, kFrames - 1001, 0.0f, 0.5f);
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
    tracks.put(0, 99, 1.0f, 0.0f);
    tracks.put(1, kFrames - 1, c.left, c.right);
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

TEST(Mix, FindsTheLastSoundThroughBlocksOfSilentHits)
{
    // The hits past frame 20 are all zero: the trim looks back through many blocks of them.
    five_tracks tracks;
    tracks.put(3, 20, 0.25f, 0.0f);
    for (std::size_t frame = 30; frame < kFrames; frame += 5000) tracks.put(3, frame, 0.0f, -0.0f);
    const sample m = tracks.mix();
    EXPECT_EQ(m.left.size(), 21u);
    EXPECT_EQ(m.left[20], 0.4f * 0.25f);
}

TEST(Mix, StoresSilenceAsPositiveZero)
{
    five_tracks tracks;
    for (std::size_t frame = 0; frame < 5; ++frame) tracks.put(0, frame, -0.0f, -0.0f);
    tracks.put(1, 5, 1.0f, 1.0f);
    const sample m = tracks.mix();
    ASSERT_EQ(m.left.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m.left[i], 0.0f);
        EXPECT_FALSE(std::signbit(m.right[i])) << "frame " << i;
    }
    EXPECT_EQ(m.left[5], 0.4f);
}

TEST(MixStream, GivesTheSameBlocksAsTheMixInOrderAndOutOfIt)
{
    // Hits spread over many blocks, so that both threads make some.
    five_tracks tracks;
    for (std::size_t frame = 7; frame < kFrames; frame += 9973)
        tracks.put(static_cast<int>(frame % 5), frame, static_cast<float>((frame / 9973) % 5 + 1) * 0.1f, -0.25f);
    tracks.put(1, kBlockFrames + 50, 0.1f, -0.25f);  // in block 1, before the unaligned read below starts
    mix_record mix;
    mix_samples(mix, tracks.t[0], tracks.t[1], tracks.t[2], tracks.t[3], tracks.t[4]);
    const sample whole = test_support::held(mix);
    ASSERT_GT(whole.left.size(), 20 * kBlockFrames);

    const auto same_block = [&](mix_stream& stream, std::int64_t from) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, mix.frames - from));
        float left[kBlockFrames], right[kBlockFrames];
        stream.read_block(from, n, left, right);
        return std::equal(left, left + n, whole.left.begin() + from) &&
               std::equal(right, right + n, whole.right.begin() + from);
    };
    {
        mix_stream stream(mix);
        for (std::int64_t from = 0; from < mix.frames; from += kBlockFrames)
            ASSERT_TRUE(same_block(stream, from)) << "block at " << from;
    }
    mix_stream stream(mix);
    for (std::int64_t from : {std::int64_t{0}, std::int64_t{kBlockFrames}, std::int64_t{9 * kBlockFrames},
                              std::int64_t{2 * kBlockFrames}, std::int64_t{10 * kBlockFrames}})
        EXPECT_TRUE(same_block(stream, from)) << "block at " << from;

    // Right after block 0, a whole block's length read from a position inside block 1: the
    // frames there, not the block the second thread made ahead.
    mix_stream unaligned(mix);
    EXPECT_TRUE(same_block(unaligned, 0));
    EXPECT_TRUE(same_block(unaligned, kBlockFrames + 100)) << "unaligned read after block 0";
}
