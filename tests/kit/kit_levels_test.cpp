// The default kit's levels through drumdice's own renderer and mixer: dense tracks stay
// almost entirely below full scale, and a kick with two toms at once stays clear of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "score/drum_kit.h"
#include "audio/mix.h"
#include "audio/render.h"
#include "score/track_timing.h"
#include "kit_tool/synth/kit_synth.h"
#include "patterns/drum_patterns.h"
#include "score/random_generator.h"
#include "settings/track_settings.h"
#include "kit_test_support.h"
#include "test_support.h"

namespace {

void set_track(int bpm, int measures, int phrase_reps, int complete_reps, int density_bass, int density_toms,
               int density_snare)
{
    BPM = bpm;
    Number_of_Measures = measures;
    Number_of_phrase_reps = phrase_reps;
    Number_of_complete_reps = complete_reps;
    Density_Bass = density_bass;
    Density_Toms = density_toms;
    Density_Snare = density_snare;
    track_length = (phrase_reps + 1) * measures * complete_reps * 8;
}

class DenseTrack : public ::testing::TestWithParam<unsigned> {};

TEST_P(DenseTrack, HasAtMostOneSampleInAThousandAtFullScale)
{
    const auto& kit = kit_test::synthesised_kit();
    set_track(120, 4, 3, 2, 60, 50, 50);
    run_srand(GetParam());
    const drum_patterns lines = build_drum_lines(make_shaped_patterns());

    drum_track bass, tom1, tom2, floor_tom, snare;
    mix_record mixed;
    // The order drumdice renders in, which decides the random draws each drum receives.
    const struct {
        drum_track& track;
        const pattern& line;
        drum which;
    } renders[] = {{bass, lines.bass, drum::bass},
                   {tom1, lines.tom1, drum::tom1},
                   {tom2, lines.tom2, drum::tom2},
                   {snare, lines.snare, drum::snare},
                   {floor_tom, lines.floor_tom, drum::floor_tom}};
    for (const auto& r : renders) {
        const sample* v = &kit[first_variant(r.which)];
        render_sample(r.track, r.line, v[0], v[1], v[2], v[3], v[4]);
    }
    mix_samples(mixed, bass, tom1, tom2, floor_tom, snare);
    const sample mix = test_support::held(mixed);

    std::size_t at_full_scale = 0;
    for (const float v : mix.left) at_full_scale += std::fabs(v) >= 1.0f;
    for (const float v : mix.right) at_full_scale += std::fabs(v) >= 1.0f;
    const std::size_t samples = mix.left.size() + mix.right.size();
    ASSERT_GT(samples, 0u);
    EXPECT_LE(static_cast<double>(at_full_scale), 0.001 * static_cast<double>(samples))
        << at_full_scale << " of " << samples;
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, DenseTrack, ::testing::Values(1u, 2u, 3u, 1234u, 20240601u));

TEST(SimultaneousHits, AKickAndTwoTomsAtOnceStayBelowFullScaleOnBothChannels)
{
    const auto& kit = kit_test::synthesised_kit();
    // The mix is as long as this short track (one bar at 240 beats a minute, then the 5 s
    // tail); the hits start at its first frame.
    set_track(240, 1, 0, 1, 100, 100, 100);
    const sample* kicks = &kit[first_variant(drum::bass)];
    const sample silence;
    const std::int64_t frames = timing_from_settings().track_frames;
    const drum_track no_hits = test_support::single_hit(silence, frames);
    const struct {
        drum a, b;
    } pairs[] = {{drum::tom1, drum::tom2}, {drum::tom1, drum::floor_tom}, {drum::tom2, drum::floor_tom}};

    double loudest = 0.0;
    for (const auto& pair : pairs) {
        const sample* first = &kit[first_variant(pair.a)];
        const sample* second = &kit[first_variant(pair.b)];
        for (int k = 0; k < kVariantsPerDrum; ++k) {
            for (int i = 0; i < kVariantsPerDrum; ++i) {
                for (int j = 0; j < kVariantsPerDrum; ++j) {
                    // The mixer's inputs: bass drum, tom 1, tom 2, floor tom, snare.
                    const drum_track kick = test_support::single_hit(kicks[k], frames);
                    const drum_track first_tom = test_support::single_hit(first[i], frames);
                    const drum_track second_tom = test_support::single_hit(second[j], frames);
                    const drum_track* toms[3] = {&no_hits, &no_hits, &no_hits};
                    const auto slot = [](drum d) { return d == drum::tom1 ? 0 : d == drum::tom2 ? 1 : 2; };
                    toms[slot(pair.a)] = &first_tom;
                    toms[slot(pair.b)] = &second_tom;
                    mix_record mixed;
                    mix_samples(mixed, kick, *toms[0], *toms[1], *toms[2], no_hits);
                    const sample mix = test_support::held(mixed);
                    for (const float v : mix.left) loudest = std::max(loudest, static_cast<double>(std::fabs(v)));
                    for (const float v : mix.right) loudest = std::max(loudest, static_cast<double>(std::fabs(v)));
                }
            }
        }
    }
    EXPECT_LT(loudest, 0.75);
    EXPECT_GT(loudest, 0.3);  // the hits were mixed at all
}

}  // namespace
