// The renderer: track size and header, jitter and variant draws, overlaps, empty and long variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/render.h"
#include "audio/sample.h"
#include "score/random_generator.h"
#include "settings/track_settings.h"
#include "test_support.h"

namespace {

using test_support::rendered;
using test_support::set_track;

pattern line_of(const std::string& text) { return pattern(text.begin(), text.end()); }

sample variant_of(channel left, channel right)
{
    sample s;
    s.left = std::move(left);
    s.right = std::move(right);
    return s;
}

// Variant k (1 to 5) holds one frame of value k so that the track tells which one sounded.
struct numbered_kit {
    sample v[5] = {variant_of({1}, {-1}), variant_of({2}, {-2}), variant_of({3}, {-3}), variant_of({4}, {-4}), variant_of({5}, {-5})};
};

}  // namespace

TEST(Render, GivesASilentTrackOfTheFullLengthForRestsWithoutDrawing)
{
    set_track(120, 2, 1, 1);
    numbered_kit kit;
    drum_track hits;
    run_srand(3);
    render_sample(hits, line_of(std::string(32, ' ')), kit.v[0], kit.v[1], kit.v[2], kit.v[3], kit.v[4]);
    EXPECT_TRUE(hits.hits.empty());
    const sample track = rendered(hits);
    EXPECT_EQ(track.header, "[ASCII 44100Hz, Channels: 2, Samples: 573300, Flags: 0]");
    ASSERT_EQ(track.left.size(), 573300u);
    ASSERT_EQ(track.right.size(), 573300u);
    for (std::size_t i = 0; i < track.left.size(); ++i) ASSERT_TRUE(track.left[i] == 0.0f && track.right[i] == 0.0f);
    EXPECT_EQ(run_rand(), random_generator(3)());
}

TEST(Render, PlacesEachStrikeWhereItsDrawsSay)
{
    set_track(120, 1, 1, 1);  // 16 slots of 11025 frames, jitter range 735
    numbered_kit kit;
    const std::string text = "X  X    X     XX";
    for (unsigned seed : {1u, 8u, 77u}) {
        // The draws, in order: slot 0 only its variant, every later strike jitter then variant.
        std::srand(seed);
        std::vector<std::pair<long, int>> expected;  // start frame, variant
        for (int i = 0; i < 16; ++i) {
            if (text[i] == ' ') continue;
            long start = 0;
            if (i != 0) {
                const int k = std::rand() % 100;
                start = static_cast<long>((k / 100.0) * 735 - 735 / 2.0 + i * 11025.0);
            }
            expected.emplace_back(start, std::rand() % 5 + 1);
        }
        run_srand(seed);
        drum_track track_hits;
        render_sample(track_hits, line_of(text), kit.v[0], kit.v[1], kit.v[2], kit.v[3], kit.v[4]);
        const sample track = rendered(track_hits);
        int sounding = 0;
        for (std::size_t f = 0; f < track.left.size(); ++f) sounding += track.left[f] != 0.0f;
        EXPECT_EQ(sounding, static_cast<int>(expected.size()));
        for (const auto& [start, variant] : expected) {
            EXPECT_EQ(track.left[start], static_cast<float>(variant)) << "seed " << seed << " start " << start;
            EXPECT_EQ(track.right[start], -static_cast<float>(variant));
        }
    }
}

TEST(Render, JitterReachesFurtherEarlyThanLate)
{
    // At tempo 120 a strike in slot 1 starts at 10657 for k = 0, 11025 for k = 50, 11385 for k = 99.
    set_track(120, 1, 1, 1);
    sample one = variant_of({1}, {1});
    for (const auto& [k, start] : {std::pair{0, 10657}, {50, 11025}, {99, 11385}}) {
        unsigned seed = 0;  // the first seed whose first draw is this jitter
        for (;; ++seed) {
            std::srand(seed);
            if (std::rand() % 100 == k) break;
        }
        run_srand(seed);
        drum_track track_hits;
        render_sample(track_hits, line_of(" X              "), one, one, one, one, one);
        const sample track = rendered(track_hits);
        EXPECT_EQ(track.left[static_cast<std::size_t>(start)], 1.0f) << "k = " << k;
        EXPECT_EQ(std::count(track.left.begin(), track.left.end(), 1.0f), 1);
    }
}

TEST(Render, SumsHitsThatOverlap)
{
    set_track(500, 1, 1, 1);  // slots of 2646 frames: a 10000-frame hit rings into the next ones
    sample ring = variant_of(channel(10000, 0.25f), channel(10000, 0.5f));
    run_srand(4);
    drum_track track_hits;
    render_sample(track_hits, line_of("XX              "), ring, ring, ring, ring, ring);
    const sample track = rendered(track_hits);
    EXPECT_EQ(track.left[0], 0.25f);
    EXPECT_EQ(track.left[5000], 0.5f);
    EXPECT_EQ(track.right[5000], 1.0f);
    EXPECT_EQ(track.left[11000], 0.25f);  // the second hit starts at most 88 frames early
}

TEST(Render, StrikesThatPickAnEmptyVariantAreSilentButStillDraw)
{
    set_track(120, 1, 1, 1);
    sample empty, one = variant_of({0.5f}, {0.25f});
    run_srand(21);
    drum_track track_hits;
    render_sample(track_hits, line_of("X X X X X X X X "), empty, empty, empty, empty, empty);
    const sample track = rendered(track_hits);
    const int after = run_rand();
    for (float value : track.left) ASSERT_EQ(value, 0.0f);
    run_srand(21);
    drum_track other_hits;
    render_sample(other_hits, line_of("X X X X X X X X "), one, one, one, one, one);
    const sample other = rendered(other_hits);
    EXPECT_EQ(after, run_rand());
    EXPECT_EQ(other.left[0], 0.5f);
    EXPECT_EQ(other.right[0], 0.25f);
}

TEST(Render, BoundsAHitByTheShorterChannelAndTheTrackEnd)
{
    set_track(500, 1, 1, 1);  // 262836 frames
    sample odd = variant_of({1, 1, 1}, {1, 1});
    run_srand(9);
    drum_track track_hits;
    render_sample(track_hits, line_of("X               "), odd, odd, odd, odd, odd);
    const sample track = rendered(track_hits);
    EXPECT_EQ(track.left[1], 1.0f);
    EXPECT_EQ(track.left[2], 0.0f);  // left's third value has no right partner

    sample too_long = variant_of(channel(300000, 0.5f), channel(300000, 0.5f));
    run_srand(9);
    drum_track long_track_hits;
    render_sample(long_track_hits, line_of("               X"), too_long, too_long, too_long, too_long, too_long);
    const sample long_track = rendered(long_track_hits);
    EXPECT_EQ(long_track.left.size(), 262836u);
    EXPECT_EQ(long_track.left.back(), 0.5f);
}

TEST(Render, GivesSilenceForTheFramesOfABlockPastTheTrackEnd)
{
    // A hit that rings past the end of its 1000-frame track; the block runs 10 frames past.
    const sample ringing = variant_of(channel(5000, 0.5f), channel(5000, -0.5f));
    const drum_track track = test_support::single_hit(ringing, 1000);
    float left[20], right[20];
    render_block(track, 990, 20, left, right);
    for (int j = 0; j < 20; ++j) {
        EXPECT_EQ(left[j], j < 10 ? 0.5f : 0.0f) << "frame " << 990 + j;
        EXPECT_EQ(right[j], j < 10 ? -0.5f : 0.0f) << "frame " << 990 + j;
    }
    render_block(track, 1000, 20, left, right);
    EXPECT_TRUE(std::all_of(left, left + 20, [](float v) { return v == 0.0f; }));
}

TEST(Render, KeepsEveryStrikeInsideTheTrackAndDrawsTwiceForEach)
{
    // The track's frames follow track_length, so even the last slot of a line of 40, moved by
    // its jitter, starts inside the track: 40 slots of 11025 frames at tempo 120 and the tail
    // make 661500 frames. The renderer still guards against a start past the end, which would
    // reach past the channels.
    set_track(120, 1, 1, 1);
    track_length = 40;
    sample one = variant_of({1}, {1});
    run_srand(4);
    drum_track track;
    render_sample(track, line_of(std::string(40, 'X')), one, one, one, one, one);
    ASSERT_EQ(track.frames, 661500);
    EXPECT_EQ(track.hits.size(), 40u);
    for (const hit& h : track.hits) EXPECT_LT(h.start_frame, track.frames);
    // Every strike drew its variant and every strike but the first its jitter.
    std::srand(4);
    for (int k = 0; k < 39 * 2 + 1; ++k) std::rand();
    const int next = std::rand();
    run_srand(4);
    render_sample(track, line_of(std::string(40, 'X')), one, one, one, one, one);
    EXPECT_EQ(run_rand(), next);
    set_track(120, 1, 1, 1);
}

TEST(Render, ReadsNoFurtherThanAShortDrumLine)
{
    set_track(120, 1, 1, 1);
    sample one = variant_of({1}, {1});
    drum_track track_hits;
    render_sample(track_hits, line_of("X"), one, one, one, one, one);
    const sample track = rendered(track_hits);
    EXPECT_EQ(track.left.size(), 573300u - 4 * 44100u);
    EXPECT_EQ(track.left[0], 1.0f);
}

TEST(Render, MakesANegativeZeroOfAHitPositiveAsAddingItToSilenceDoes)
{
    // The stems write the tracks' floats as they are, so a sign bit would show in them.
    set_track(500, 1, 1, 1);
    const sample quiet = variant_of({-0.0f, 0.5f, -0.0f}, {-0.0f, -0.0f, -0.25f});
    run_srand(3);
    drum_track hits;
    render_sample(hits, line_of("X               "), quiet, quiet, quiet, quiet, quiet);
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
        const sample track = rendered(hits, block);
        ASSERT_GE(track.left.size(), 3u);
        EXPECT_FALSE(std::signbit(track.left[0])) << "blocks of " << block;
        EXPECT_FALSE(std::signbit(track.left[2])) << "blocks of " << block;
        EXPECT_FALSE(std::signbit(track.right[1])) << "blocks of " << block;
        EXPECT_EQ(track.left[1], 0.5f);
        EXPECT_EQ(track.right[2], -0.25f);
    }
}

TEST(Render, GivesTheSameValuesInBlocksOfAnySizeAsAddingEachHitToAWholeTrack)
{
    // Long, overlapping hits of different lengths and an odd value count, at tempo 500 where
    // a slot is 2646 frames, so that hits cross block edges and ring through several blocks.
    // The values must match to the bit.
    set_track(500, 2, 1, 1);
    sample variants[5] = {variant_of(channel(9000, 0.1f), channel(9000, -0.3f)), variant_of({0.7f, -0.0f, 0.05f}, {-0.0f, 0.2f}),
                          variant_of(channel(2646, 0.3f), channel(2646, 0.6f)), sample{},
                          variant_of(channel(300000, 1e-3f), channel(300000, 2e-3f))};
    for (std::size_t f = 0; f < 9000; ++f) variants[0].left[f] = static_cast<float>(f % 97) * 0.013f;
    const std::string text = "XXX XX XXXXX  X X XX X XXXXXX XX";

    run_srand(99);
    drum_track hits;
    render_sample(hits, line_of(text), variants[0], variants[1], variants[2], variants[3], variants[4]);

    // The model: every hit added, in strike order, into one whole track.
    std::srand(99);
    const std::size_t frames = static_cast<std::size_t>(hits.frames);
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        long start = 0;
        if (i != 0) start = static_cast<long>((std::rand() % 100 / 100.0) * 176 - 176 / 2.0 + i * 2646.0);
        const sample& v = variants[std::rand() % 5];
        const std::size_t n = std::min({v.left.size(), v.right.size(), frames - static_cast<std::size_t>(start)});
        for (std::size_t j = 0; j < n; ++j) {
            left[static_cast<std::size_t>(start) + j] += v.left[j];
            right[static_cast<std::size_t>(start) + j] += v.right[j];
        }
    }
    for (std::size_t block : {std::size_t{1}, std::size_t{1000}, std::size_t{4096}, frames}) {
        const sample track = rendered(hits, block);
        ASSERT_EQ(track.left.size(), frames);
        EXPECT_EQ(std::memcmp(left.data(), track.left.data(), frames * sizeof(float)), 0) << "blocks of " << block;
        EXPECT_EQ(std::memcmp(right.data(), track.right.data(), frames * sizeof(float)), 0) << "blocks of " << block;
    }
}
