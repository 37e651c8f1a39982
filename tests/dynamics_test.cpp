// A styled run's dynamics: velocities that choose a layer and a gain, offsets that move each
// strike, the fills in the MIDI file, and loudness that follows velocity on the stems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <smf.h>
#include <sstream>
#include <string>
#include <vector>

#include "score/drum_kit.h"
#include "audio/hit_loudness.h"
#include "audio/kit_loading.h"
#include "audio/render.h"
#include "styles/fill_generator.h"
#include "score/dynamics.h"
#include "score/random_generator.h"
#include "styles/styled_lines.h"
#include "styles/styles.h"
#include "settings/command_line.h"
#include "settings/drumdice_run.h"
#include "settings/track_settings.h"
#include "test_support.h"
#include "written_files.h"

TEST(Dynamics, OffsetsThatPassANeighbourLeaveTheHitsInStartOrder)
{
    test_support::set_track(120, 1, 1, 1);
    sample v;
    v.left = v.right = channel(100, 0.5f);
    const pattern line = {'A', 'A', 'A', 'A'};
    const velocity_line velocities(4, 100);
    // Slot 1 comes 12000 frames late, past slot 2's start at 22050.
    const offset_line offsets = {0, 12000, 0, -50};
    drum_track track;
    render_sample(track, line, v, v, v, v, v, 50.0, {&velocities, &offsets});
    ASSERT_EQ(track.hits.size(), 4u);
    const std::int32_t starts[4] = {0, 22050, 23025, 33025};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(track.hits[k].start_frame, starts[k]) << k;
}

TEST(Dynamics, AVelocityOf120SoundsAbout6DbOverOneOf81)
{
    // (120 / 81)^1.75 worked by hand: 1.75 x 20 log10(1.48148) = 5.97 dB; a ghost note of 40
    // lies 1.75 x 20 log10(40 / 127) = -17.56 dB under full level.
    EXPECT_NEAR(20.0 * std::log10(velocity_gain(120) / velocity_gain(81)), 5.97, 0.005);
    EXPECT_NEAR(20.0 * std::log10(velocity_gain(40)), -17.56, 0.005);
    EXPECT_EQ(velocity_gain(127), 1.0f);
}

TEST(Dynamics, VelocityChoosesTheLayerAndOffsetsMoveEveryStrike)
{
    test_support::set_track(120, 1, 1, 1);
    // Five variants whose levels run 5, 1, 4, 2, 3: the quietest plays the lowest velocities.
    const float levels[5] = {0.5f, 0.1f, 0.4f, 0.2f, 0.3f};
    sample v[5];
    for (int k = 0; k < 5; ++k) v[k].left = v[k].right = channel(100, levels[k]);
    const pattern line(16, 'A');
    velocity_line velocities(16, 0);
    const int chosen[16] = {1, 20, 30, 50, 60, 75, 80, 100, 110, 127, 64, 64, 64, 64, 64, 64};
    for (std::size_t i = 0; i < 16; ++i) velocities[i] = static_cast<std::uint8_t>(chosen[i]);
    // Offsets of their own take the jitter's place: the plain line none, the felt one each slot's.
    const offset_line none(16, 0);
    offset_line offsets(16, 0);
    for (std::size_t i = 0; i < 16; ++i) offsets[i] = static_cast<std::int16_t>(i % 2 == 0 ? -100 : 37);
    drum_track plain, felt;
    render_sample(plain, line, v[0], v[1], v[2], v[3], v[4], 50.0, {&velocities, &none});
    render_sample(felt, line, v[0], v[1], v[2], v[3], v[4], 50.0, {&velocities, &offsets});
    ASSERT_EQ(plain.hits.size(), 16u);
    ASSERT_EQ(felt.hits.size(), 16u);
    const int by_rank[5] = {1, 3, 4, 2, 0};  // the variants from quietest to loudest
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(plain.hits[i].velocity, chosen[i]);
        EXPECT_EQ(plain.hits[i].variant, by_rank[layer_of_velocity(chosen[i])]) << "velocity " << chosen[i];
        EXPECT_EQ(plain.hits[i].start_frame, static_cast<std::int32_t>(i) * 11025) << i;
        // The first strike cannot come before the track's start.
        EXPECT_EQ(felt.hits[i].start_frame, i == 0 ? 0 : plain.hits[i].start_frame + offsets[i]) << i;
    }
    // Every hit sounds at the loudest variant's level times its velocity's gain.
    std::vector<float> left(plain.frames), right(plain.frames);
    render_block(plain, 0, left.size(), left.data(), right.data());
    for (std::size_t i = 0; i < 16; ++i) {
        const auto at = static_cast<std::size_t>(plain.hits[i].start_frame) + 50;
        EXPECT_NEAR(left[at], 0.5f * velocity_gain(chosen[i]), 1e-6) << "velocity " << chosen[i];
    }
}

namespace {

// A hit of 100 frames at peak after lead_frames of lead (both channels alike).
sample late_hit(std::size_t lead_frames, float lead, float peak)
{
    sample s;
    s.left = channel(lead_frames, lead);
    for (int f = 0; f < 100; ++f) s.left.push_back(peak * static_cast<float>(100 - f) / 100.0f);
    s.right = s.left;
    return s;
}

}  // namespace

TEST(Dynamics, AQuietStartNeitherRanksAVariantLowNorLiftsItsStrikesPastTheLoudestPeak)
{
    // Variant 3 holds 50 ms of 1e-40 before its hit, variant 5 60 ms of -100 dB before a hit
    // that peaks at 0.69, the kit's loudest: by their first 50 ms they would rank quietest and
    // be lifted by 1e39 (an infinity in a float) and by 1e5.
    test_support::set_track(120, 1, 1, 1);
    const sample v[5] = {late_hit(0, 0.0f, 0.2f), late_hit(0, 0.0f, 0.1f), late_hit(2205, 1e-40f, 0.3f),
                         late_hit(0, 0.0f, 0.4f), late_hit(2646, 1e-5f, 0.69f)};
    const pattern line(16, 'A');
    velocity_line velocities(16, 0);
    const int chosen[16] = {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 115, 120, 125, 127};
    for (std::size_t i = 0; i < 16; ++i) velocities[i] = static_cast<std::uint8_t>(chosen[i]);
    drum_track track;
    run_srand(5);
    render_sample(track, line, v[0], v[1], v[2], v[3], v[4], 50.0, {&velocities, nullptr});
    ASSERT_EQ(track.hits.size(), 16u);
    const int by_rank[5] = {1, 0, 2, 3, 4};  // by their hits: 0.1, 0.2, 0.3, 0.4, 0.69
    for (int k = 0; k < 5; ++k) EXPECT_EQ(track.layers[static_cast<std::size_t>(k)], by_rank[k]) << "rank " << k;

    std::vector<float> left(static_cast<std::size_t>(track.frames)), right(left.size());
    for (std::int64_t from = 0; from < track.frames; from += kBlockFrames) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, track.frames - from));
        render_block(track, from, n, left.data() + from, right.data() + from);
    }
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return std::isfinite(x); }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float x) { return std::isfinite(x); }));
    for (std::size_t i = 0; i < 16; ++i) {
        const auto from = static_cast<std::size_t>(track.hits[i].start_frame);
        const auto to = i + 1 < 16 ? static_cast<std::size_t>(track.hits[i + 1].start_frame) : left.size();
        float peak = 0.0f;
        for (std::size_t f = from; f < to; ++f) peak = std::max(peak, std::fabs(left[f]));
        EXPECT_LE(peak, 0.69f) << "velocity " << chosen[i] << " plays variant " << track.hits[i].variant + 1;
        EXPECT_GT(peak, 0.0f) << "velocity " << chosen[i];
    }
    EXPECT_FLOAT_EQ(track.makeup[4], 1.0f) << "the loudest plays as recorded";
}

TEST(Dynamics, EveryVariantIsLiftedToTheLoudestsLevelButNoPeakPastItsAndNoGainIsInfinite)
{
    // Five variants whose levels and peaks differ apart: the loudest holds 0.3, two hold 0.2
    // and 0.1, one is a lone frame of 0.25 (its level some 35 dB under its peak) and one holds
    // 1e-40 (a gain of 3e39 would reach its level, past any float). Each strike but the last's
    // peaks where the loudest's does at its velocity: the held ones by their level, the lone
    // frame by its peak. The quietest is lifted as far as a finite gain goes, and no further
    // than the loudest's peak.
    test_support::set_track(120, 1, 1, 1);
    const auto held = [](float value) {
        sample s;
        s.left = s.right = channel(3000, value);
        return s;
    };
    const auto lone = [] {
        sample s;
        s.left = s.right = channel(3000, 0.0f);
        s.left[0] = s.right[0] = 0.25f;
        return s;
    };
    const sample v[5] = {held(0.3f), lone(), held(0.1f), held(1e-40f), held(0.2f)};
    const pattern line(16, 'A');
    velocity_line velocities(16, 0);
    for (std::size_t i = 0; i < 16; ++i) velocities[i] = static_cast<std::uint8_t>(1 + 126 * i / 15);
    drum_track track;
    render_sample(track, line, v[0], v[1], v[2], v[3], v[4], 50.0, {&velocities, nullptr});
    ASSERT_EQ(track.hits.size(), 16u);
    std::vector<float> left(static_cast<std::size_t>(track.frames)), right(left.size());
    render_block(track, 0, left.size(), left.data(), right.data());
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return std::isfinite(x); }));
    int quietest = 0;
    for (const hit& h : track.hits) {
        const auto from = static_cast<std::size_t>(h.start_frame);
        float peak = 0.0f;
        for (std::size_t f = from; f < from + 3000; ++f) peak = std::max(peak, std::fabs(left[f]));
        const float loudest = 0.3f * velocity_gain(h.velocity);
        SCOPED_TRACE("velocity " + std::to_string(h.velocity) + ", variant " + std::to_string(h.variant + 1));
        if (h.variant == 3) {
            ++quietest;
            EXPECT_GT(peak, 0.0f);
            EXPECT_LE(peak, loudest);
        } else {
            EXPECT_NEAR(peak, loudest, 1e-6f);
        }
    }
    EXPECT_GE(quietest, 2) << "the lowest velocities play the quietest variant";
}

namespace {

using velocity_note = test_support::midi_note;

// The note-ons of each drum's track (tracks 2 to 6), with their velocities.
std::vector<std::vector<velocity_note>> read_velocities(const std::filesystem::path& path)
{
    return test_support::note_ons(path);
}

// The kit's hits ramp down from their level over 100 ms; the five variants of a drum lie 2.5 dB
// apart, as velocity layers do.
void write_layered_kit(const std::filesystem::path& dir)
{
    for (const kit_entry& e : kKitLoadOrder) {
        std::ostringstream text;
        text << "[layered test kit]\n";
        const double level = 0.3 * std::pow(10.0, -2.5 * (5 - e.variant) / 20.0);
        for (int f = 0; f < 4410; ++f) {
            const double v = level * (4410 - f) / 4410;
            text << v << '\n' << v << '\n';
        }
        test_support::write_file(dir / e.file_name, text.str());
    }
}

// The stem's level over the 50 ms from frame on, the hit's attack: its RMS in dB.
double level_db(const std::vector<float>& stereo, long frame)
{
    double sum = 0.0;
    long count = 0;
    for (long f = frame; f < frame + 2205 && 2 * f + 1 < static_cast<long>(stereo.size()); ++f, ++count)
        sum += double{stereo[2 * f]} * stereo[2 * f] + double{stereo[2 * f + 1]} * stereo[2 * f + 1];
    return 10.0 * std::log10(std::max(sum / static_cast<double>(2 * std::max(count, 1L)), 1e-18));
}

double mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

}  // namespace

TEST(Dynamics, FillsPlayInTheMidiFileAndStemsFollowTheVelocities)
{
    const test_support::temp_dir dir;
    write_layered_kit(dir.path());
    run_options options;
    options.midi = options.stems = true;
    options.groove = *parse_style("funk");
    options.measure.sixteenths = true;
    {
        const test_support::working_dir here(dir.path());
        // 60 BPM: a sixteenth is a quarter of a second, far more than any offset, and no hit
        // rings into the next.
        test_support::scripted_input input("groove\n60 2 3 2 80 40 90\n");
        std::ostringstream out, err;
        ASSERT_EQ(run_drumdice(input.in(), out, err, 2024, options), 0) << err.str();
    }
    const auto tracks = read_velocities(dir / "groove.mid");
    ASSERT_EQ(tracks.size(), 5u);
    const char* const stems[5] = {"kick", "tom1", "tom2", "floor", "snare"};
    // Within each stem (each carries its drum's mix gains), level against velocity's gain.
    const auto fill = static_cast<std::size_t>(fill_slots(40, {4, 4, true}, options.groove.table->fills->lengths));
    int fills = 0;
    for (std::size_t d = 0; d < 5; ++d) {
        const std::vector<float> stem =
            test_support::read_float_wav(dir / ("groove-" + std::string(stems[d]) + ".wav"));
        ASSERT_FALSE(stem.empty()) << stems[d];
        std::vector<double> gain_db, level;
        for (const velocity_note& n : tracks[d]) {
            ASSERT_GE(n.velocity, 1);
            ASSERT_LE(n.velocity, 127);
            const auto slot = static_cast<std::size_t>(std::lround(static_cast<double>(n.tick) / 240.0));
            // Two-measure phrases, three before each fill: a block of 128 sixteenths, the fill at its end.
            if (slot % 128 >= 128 - fill && slot < 256) ++fills;
            gain_db.push_back(20.0 * std::log10(velocity_gain(n.velocity)));
            level.push_back(level_db(stem, std::lround(static_cast<double>(n.tick) * 44100.0 / 960.0)));
        }
        if (d != 0 && d != 4) continue;
        // The kick and the snare strike loud and soft: their levels follow their velocities.
        ASSERT_GE(gain_db.size(), 8u) << stems[d];
        const double mg = mean(gain_db), ml = mean(level);
        double num = 0, dg = 0, dl = 0;
        for (std::size_t k = 0; k < gain_db.size(); ++k) {
            num += (gain_db[k] - mg) * (level[k] - ml);
            dg += (gain_db[k] - mg) * (gain_db[k] - mg);
            dl += (level[k] - ml) * (level[k] - ml);
        }
        EXPECT_GT(num / std::sqrt(dg * dl), 0.9) << stems[d];
    }
    EXPECT_GE(fills, 8);
}

TEST(Dynamics, TheLoudnessMeasuredAsTheKitLoadsIsWhatBindingWouldMeasure)
{
    const test_support::temp_dir dir;
    write_layered_kit(dir.path());
    for (const bool loudness : {false, true}) {
        std::array<sample, kKitFiles> kit;
        std::array<sample_file_report, kKitFiles> reports;
        kit_load(kit, reports, dir.path(), {3, loudness}).wait([](int) {});
        for (int k = 0; k < kKitFiles; ++k) {
            ASSERT_EQ(kit[k].loudness.has_value(), loudness) << kKitLoadOrder[k].file_name;
            const hit_loudness measured = measure_loudness(kit[k]);
            EXPECT_GT(measured.level, 0.0);
            EXPECT_EQ(loudness_of(kit[k]).level, measured.level) << kKitLoadOrder[k].file_name;
            EXPECT_EQ(loudness_of(kit[k]).peak, measured.peak) << kKitLoadOrder[k].file_name;
        }
        // A record changed since it was measured is measured again.
        kit[0].left.resize(100);
        kit[0].right.resize(100);
        EXPECT_EQ(loudness_of(kit[0]).level, measure_loudness(kit[0]).level);
        EXPECT_EQ(loudness_of(kit[0]).frames, 100u);
    }
}
