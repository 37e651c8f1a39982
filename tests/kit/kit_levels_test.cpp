// The default kit's levels through drumdice's own renderer and mixer: dense tracks stay
// almost entirely below full scale, and a kick with two toms at once stays clear of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio/drum_kit.h"
#include "audio/mix.h"
#include "audio/render.h"
#include "kit/kit_synth.h"
#include "patterns/pattern.h"
#include "settings/track_settings.h"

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

struct drum_lines {
    pattern bass, tom1, tom2, floor_tom, snare;
};

// The patterns as drumdice makes them: full, the bass drum's odd slots cleared, thinned by
// density, at most two of the other four per slot, laid out into drum lines.
drum_lines random_drum_lines()
{
    const std::size_t slots = static_cast<std::size_t>(Number_of_Measures) * 8;
    drum_lines phrase{pattern(slots, 'A'), pattern(slots, 'B'), pattern(slots, 'C'), pattern(slots, 'D'),
                      pattern(slots, 'E')};
    drum_lines fill = phrase;
    clear_odds(phrase.bass);
    clear_odds(fill.bass);
    for (drum_lines* p : {&phrase, &fill}) {
        thin_out(p->bass, Density_Bass);
        thin_out(p->tom1, Density_Toms);
        thin_out(p->tom2, Density_Toms);
        thin_out(p->floor_tom, Density_Toms);
        thin_out(p->snare, Density_Snare);
    }
    two_hand_rule(phrase.tom1, phrase.tom2, phrase.floor_tom, phrase.snare);
    two_hand_rule(fill.tom1, fill.tom2, fill.floor_tom, fill.snare);

    const std::size_t line_slots = static_cast<std::size_t>(track_length);
    drum_lines lines{pattern(line_slots, kRest), pattern(line_slots, kRest), pattern(line_slots, kRest),
                     pattern(line_slots, kRest), pattern(line_slots, kRest)};
    build_drum_line(lines.bass, phrase.bass, fill.bass);
    build_drum_line(lines.tom1, phrase.tom1, fill.tom1);
    build_drum_line(lines.tom2, phrase.tom2, fill.tom2);
    build_drum_line(lines.floor_tom, phrase.floor_tom, fill.floor_tom);
    build_drum_line(lines.snare, phrase.snare, fill.snare);
    return lines;
}

const sample* variants_of(const std::array<sample, kKitFiles>& kit, drum which)
{
    for (std::size_t k = 0; k < kKitFiles; ++k)
        if (kKitLoadOrder[k].which == which) return &kit[k];
    return nullptr;
}

class DenseTrack : public ::testing::TestWithParam<unsigned> {};

TEST_P(DenseTrack, HasAtMostOneSampleInAThousandAtFullScale)
{
    const std::array<sample, kKitFiles> kit = synthesise_kit();
    set_track(120, 4, 3, 2, 60, 50, 50);
    std::srand(GetParam());
    const drum_lines lines = random_drum_lines();

    sample bass, tom1, tom2, floor_tom, snare, mix;
    // The order drumdice renders in, which decides the random draws each drum receives.
    const struct {
        sample& track;
        const pattern& line;
        drum which;
    } renders[] = {{bass, lines.bass, drum::bass},
                   {tom1, lines.tom1, drum::tom1},
                   {tom2, lines.tom2, drum::tom2},
                   {snare, lines.snare, drum::snare},
                   {floor_tom, lines.floor_tom, drum::floor_tom}};
    for (const auto& r : renders) {
        const sample* v = variants_of(kit, r.which);
        render_sample(r.track, r.line, v[0], v[1], v[2], v[3], v[4]);
    }
    mix_samples(mix, bass, tom1, tom2, floor_tom, snare);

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
    const std::array<sample, kKitFiles> kit = synthesise_kit();
    // The mix is as long as this short track (one bar at 240 beats a minute, then the 5 s
    // tail); the hits start at its first frame.
    set_track(240, 1, 0, 1, 100, 100, 100);
    const sample* kicks = variants_of(kit, drum::bass);
    const sample silence;
    const struct {
        drum a, b;
    } pairs[] = {{drum::tom1, drum::tom2}, {drum::tom1, drum::floor_tom}, {drum::tom2, drum::floor_tom}};

    double loudest = 0.0;
    for (const auto& pair : pairs) {
        const sample* first = variants_of(kit, pair.a);
        const sample* second = variants_of(kit, pair.b);
        for (int k = 0; k < kVariantsPerDrum; ++k) {
            for (int i = 0; i < kVariantsPerDrum; ++i) {
                for (int j = 0; j < kVariantsPerDrum; ++j) {
                    // The mixer's inputs: bass drum, tom 1, tom 2, floor tom, snare.
                    const sample* toms[3] = {&silence, &silence, &silence};
                    const auto slot = [](drum d) { return d == drum::tom1 ? 0 : d == drum::tom2 ? 1 : 2; };
                    toms[slot(pair.a)] = &first[i];
                    toms[slot(pair.b)] = &second[j];
                    sample mix;
                    mix_samples(mix, kicks[k], *toms[0], *toms[1], *toms[2], silence);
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
