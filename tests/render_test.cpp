// The renderer: track size and header, jitter and variant draws, overlaps, empty and long variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio/render.h"
#include "audio/sample.h"
#include "test_support.h"

namespace {

using test_support::set_track;

pattern line_of(const std::string& text) { return pattern(text.begin(), text.end()); }

sample hit(channel left, channel right)
{
    sample s;
    s.left = std::move(left);
    s.right = std::move(right);
    return s;
}

// Variant k (1 to 5) holds one frame of value k so that the track tells which one sounded.
struct numbered_kit {
    sample v[5] = {hit({1}, {-1}), hit({2}, {-2}), hit({3}, {-3}), hit({4}, {-4}), hit({5}, {-5})};
};

}  // namespace

TEST(Render, GivesASilentTrackOfTheFullLengthForRestsWithoutDrawing)
{
    set_track(120, 2, 1, 1);
    numbered_kit kit;
    sample track;
    std::srand(3);
    render_sample(track, line_of(std::string(32, ' ')), kit.v[0], kit.v[1], kit.v[2], kit.v[3], kit.v[4]);
    EXPECT_EQ(track.header, "[ASCII 44100Hz, Channels: 2, Samples: 573300, Flags: 0]");
    ASSERT_EQ(track.left.size(), 573300u);
    ASSERT_EQ(track.right.size(), 573300u);
    for (std::size_t i = 0; i < track.left.size(); ++i) ASSERT_TRUE(track.left[i] == 0.0f && track.right[i] == 0.0f);
    const int next = std::rand();
    std::srand(3);
    EXPECT_EQ(next, std::rand());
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
        std::srand(seed);
        sample track;
        render_sample(track, line_of(text), kit.v[0], kit.v[1], kit.v[2], kit.v[3], kit.v[4]);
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
    sample one = hit({1}, {1});
    for (const auto& [k, start] : {std::pair{0, 10657}, {50, 11025}, {99, 11385}}) {
        unsigned seed = 0;  // the first seed whose first draw is this jitter
        for (;; ++seed) {
            std::srand(seed);
            if (std::rand() % 100 == k) break;
        }
        std::srand(seed);
        sample track;
        render_sample(track, line_of(" X              "), one, one, one, one, one);
        EXPECT_EQ(track.left[static_cast<std::size_t>(start)], 1.0f) << "k = " << k;
        EXPECT_EQ(std::count(track.left.begin(), track.left.end(), 1.0f), 1);
    }
}

TEST(Render, SumsHitsThatOverlap)
{
    set_track(500, 1, 1, 1);  // slots of 2646 frames: a 10000-frame hit rings into the next ones
    sample ring = hit(channel(10000, 0.25f), channel(10000, 0.5f));
    std::srand(4);
    sample track;
    render_sample(track, line_of("XX              "), ring, ring, ring, ring, ring);
    EXPECT_EQ(track.left[0], 0.25f);
    EXPECT_EQ(track.left[5000], 0.5f);
    EXPECT_EQ(track.right[5000], 1.0f);
    EXPECT_EQ(track.left[11000], 0.25f);  // the second hit starts at most 88 frames early
}

TEST(Render, StrikesThatPickAnEmptyVariantAreSilentButStillDraw)
{
    set_track(120, 1, 1, 1);
    sample empty, one = hit({0.5f}, {0.25f});
    std::srand(21);
    sample track;
    render_sample(track, line_of("X X X X X X X X "), empty, empty, empty, empty, empty);
    const int after = std::rand();
    for (float value : track.left) ASSERT_EQ(value, 0.0f);
    std::srand(21);
    sample other;
    render_sample(other, line_of("X X X X X X X X "), one, one, one, one, one);
    EXPECT_EQ(after, std::rand());
    EXPECT_EQ(other.left[0], 0.5f);
    EXPECT_EQ(other.right[0], 0.25f);
}

TEST(Render, BoundsAHitByTheShorterChannelAndTheTrackEnd)
{
    set_track(500, 1, 1, 1);  // 262836 frames
    sample odd = hit({1, 1, 1}, {1, 1});
    std::srand(9);
    sample track;
    render_sample(track, line_of("X               "), odd, odd, odd, odd, odd);
    EXPECT_EQ(track.left[1], 1.0f);
    EXPECT_EQ(track.left[2], 0.0f);  // left's third value has no right partner

    sample too_long = hit(channel(300000, 0.5f), channel(300000, 0.5f));
    std::srand(9);
    sample long_track;
    render_sample(long_track, line_of("               X"), too_long, too_long, too_long, too_long, too_long);
    EXPECT_EQ(long_track.left.size(), 262836u);
    EXPECT_EQ(long_track.left.back(), 0.5f);
}

TEST(Render, ReadsNoFurtherThanAShortDrumLine)
{
    set_track(120, 1, 1, 1);
    sample one = hit({1}, {1});
    sample track;
    render_sample(track, line_of("X"), one, one, one, one, one);
    EXPECT_EQ(track.left.size(), 573300u - 4 * 44100u);
    EXPECT_EQ(track.left[0], 1.0f);
}
