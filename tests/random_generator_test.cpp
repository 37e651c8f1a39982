// The run's generator against the C library's rand(): the same numbers for every seed.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>

#include "score/random_generator.h"

// glibc's first rand() after srand(1), fixed at compile time.
static_assert(random_generator(1)() == 1804289383);
static_assert(random_generator::kMax == RAND_MAX);

namespace {

// The index of the first draw where a fresh generator and rand() part, or -1.
long first_difference(unsigned seed, long draws)
{
    random_generator ours(seed);
    std::srand(seed);
    for (long i = 0; i < draws; ++i)
        if (ours() != std::rand()) return i;
    return -1;
}

}  // namespace

TEST(RandomGenerator, DrawsWhatRandDrawsForMillionsOfDrawsFromTheEdgeSeeds)
{
    // 0 is 1 in the C library; from 2^31 on the seed is a negative word in its first step.
    for (unsigned seed : {0u, 1u, 2u, 42u, 127773u, 2147483646u, 2147483647u, 2147483648u, 2147483649u, 4294967294u,
                          4294967295u})
        EXPECT_EQ(first_difference(seed, 4'000'000), -1) << "seed " << seed;
}

TEST(RandomGenerator, DrawsWhatRandDrawsForThousandsOfSeeds)
{
    std::mt19937 seeds(2024);
    for (int k = 0; k < 3000; ++k) {
        const unsigned seed = static_cast<unsigned>(seeds());
        ASSERT_EQ(first_difference(seed, 2000), -1) << "seed " << seed;
    }
    // A run's seed is the clock's seconds: a day of seconds from a recent one.
    for (unsigned seed = 1765000000u; seed < 1765000000u + 86400u; seed += 29)
        ASSERT_EQ(first_difference(seed, 200), -1) << "seed " << seed;
}

TEST(RandomGenerator, KeepsEachInstancesSequenceApartAndRestartsWhenReseeded)
{
    random_generator a(7), b(7), c(8);
    // Draws from one instance leave the others where they were.
    for (int k = 0; k < 1000; ++k) c();
    std::srand(7);
    for (int k = 0; k < 1000; ++k) {
        const int expected = std::rand();
        ASSERT_EQ(a(), expected) << "draw " << k;
        ASSERT_EQ(b(), expected) << "draw " << k;
    }
    a.reseed(8);
    random_generator fresh(8);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(a(), fresh());
}

TEST(RandomGenerator, TheRunsGeneratorIsSeededAsSrandSeeds)
{
    run_srand(1234567u);
    std::srand(1234567u);
    for (int k = 0; k < 100000; ++k) ASSERT_EQ(run_rand(), std::rand()) << "draw " << k;
}

TEST(RandomGenerator, DrawsTheSameSequenceInRunsOfDrawsAsOneByOne)
{
    // Runs of every length from 1 (a run's first draw may end it) up, each picking up where
    // the last left off, and single draws between them, against rand() throughout.
    random_generator ours(99);
    std::srand(99);
    for (int run = 1; run <= 200; ++run) {
        int drawn = 0;
        ours.draw_while([&](int draw) {
            EXPECT_EQ(draw, std::rand()) << "run " << run << ", draw " << drawn;
            return ++drawn < run;
        });
        ASSERT_EQ(drawn, run);
        ASSERT_EQ(ours(), std::rand()) << "the draw after run " << run;
    }
}
