// Whole runs against their pieces: the stems of a run with cymbals, under a style or none, are
// each voice's track as the pieces make it from what the driver must hand them (the seeds,
// the order of the draws, the open hat, the feel), times the voice's gains written out here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "score/drum_kit.h"
#include "audio/loop_fold.h"
#include "audio/render.h"
#include "audio/sample_file.h"
#include "score/track_timing.h"
#include "patterns/cymbal_patterns.h"
#include "patterns/drum_patterns.h"
#include "score/dynamics.h"
#include "score/random_generator.h"
#include "styles/styled_lines.h"
#include "styles/styles.h"
#include "settings/command_line.h"
#include "settings/drumdice_run.h"
#include "test_support.h"

namespace {

using test_support::read_float_wav;
using test_support::scripted_input;
using test_support::temp_dir;
using test_support::working_dir;
using test_support::write_file;

// A kit whose every file is its own: drums of 40 frames, closed hats of 300, and an open
// hat, a crash and a ride that ring past the next strike, so that a choke shows; the open hat
// rings open_frames.
void write_kit(const std::filesystem::path& dir, int open_frames)
{
    const auto text = [](int frames, double level, int seed) {
        std::ostringstream out;
        out.precision(9);
        out << "[test kit]\n";
        for (int f = 0; f < frames; ++f) {
            const double v = level * (frames - f) / frames * (1.0 + 0.25 * std::sin(0.37 * f + seed));
            out << v << '\n' << -0.5 * v << '\n';
        }
        return out.str();
    };
    int k = 0;
    for (const kit_entry& e : kKitLoadOrder) write_file(dir / e.file_name, text(40, 0.05 + 0.01 * k, k)), ++k;
    for (const kit_entry& e : kCymbalLoadOrder) {
        const int frames = e.which == drum::hihat_closed ? 300
                           : e.which == drum::crash      ? 60000
                           : e.which == drum::hihat_open ? open_frames
                                                         : 20000;
        write_file(dir / e.file_name, text(frames, 0.1 + 0.02 * e.variant, k++));
    }
}

std::array<sample, 5> variants_of(const std::filesystem::path& dir, drum which)
{
    std::array<sample, 5> records;
    for (const auto* order : {&kKitLoadOrder[0], &kCymbalLoadOrder[0]}) {
        const std::size_t count = order == &kKitLoadOrder[0] ? kKitLoadOrder.size() : kCymbalLoadOrder.size();
        for (std::size_t k = 0; k < count; ++k)
            if (order[k].which == which)
                load_sample(records[static_cast<std::size_t>(order[k].variant - 1)], (dir / order[k].file_name).c_str());
    }
    return records;
}

std::array<const sample*, 5> pointers(const std::array<sample, 5>& records)
{
    return {&records[0], &records[1], &records[2], &records[3], &records[4]};
}

struct stem_gains {
    const char* stem;
    double left, right;
};

// The stem a track gives: its frames (folded onto loop frames, above 0) times the voice's
// gains, each a float of a double product.
std::vector<float> stem_of(const drum_track& track, std::int64_t frames, std::int64_t loop, const stem_gains& gains)
{
    std::vector<float> values;
    float left[kBlockFrames], right[kBlockFrames];
    for (std::int64_t from = 0; from < frames; from += kBlockFrames) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, frames - from));
        if (loop > 0)
            render_folded_block(track, loop, from, n, left, right);
        else
            render_block(track, from, n, left, right);
        for (std::size_t i = 0; i < n; ++i) {
            values.push_back(static_cast<float>(static_cast<double>(left[i]) * gains.left));
            values.push_back(static_cast<float>(static_cast<double>(right[i]) * gains.right));
        }
    }
    return values;
}

struct pieces_case {
    const char* name;
    bool ride;
    style groove;
    unsigned seed;
    bool loop = false;
    const char* answers = "groove\n140 2 2 2 70 40 50 80\n";
};

class WholeRunPieces : public ::testing::TestWithParam<pieces_case> {};

}  // namespace

TEST_P(WholeRunPieces, StemsAreTheTracksThePiecesMakeFromTheRunsSeedsOrderAndOptions)
{
    const pieces_case& c = GetParam();
    const temp_dir dir;
    write_kit(dir.path(), c.loop ? 150000 : 20000);
    run_options options;
    options.stems = true;
    options.cymbals = true;
    options.ride = c.ride;
    options.groove = c.groove;
    options.loop = c.loop;
    // What the command line resolves for a style: its sixteenths and the pedal hi-hat.
    options.measure.sixteenths = c.groove.learned();
    options.pedal_hat = c.groove.learned();
    {
        const working_dir here(dir.path());
        scripted_input input(c.answers);
        std::ostringstream out, err;
        ASSERT_EQ(run_drumdice(input.in(), out, err, c.seed, options), 0) << err.str();
    }

    // The pieces, with the settings the answers left: the drums draw from rand() seeded with
    // the seed, the cymbals from a Mersenne Twister seeded with the same seed, after the drums.
    run_srand(c.seed);
    std::mt19937 cymbal_draws(c.seed);
    // The voices' lines and how they are played, by stem; the hi-hat's open strikes play its open files.
    struct voice_piece {
        stem_gains gains;
        pattern line;
        strike_dynamics dynamics;
        drum strike, open;
    };
    std::vector<voice_piece> pieces;
    std::optional<styled_lines> styled;
    std::array<drum_track, 9> tracks;
    const drum drum_of[5] = {drum::bass, drum::tom1, drum::tom2, drum::floor_tom, drum::snare};
    // The gains of each voice in the mix, as the stems carry them: the hi-hat (and the foot's)
    // stands on the snare's side (right), the ride on the other.
    const stem_gains drum_gains[5] = {{"kick", 0.6, 0.6}, {"tom1", 0.4, 0.4}, {"tom2", 0.4, 0.4},
                                      {"floor", 0.4, 0.4}, {"snare", 0.2, 0.3}};
    const stem_gains hat{"hihat", 0.075, 0.118}, ride{"ride", 0.118, 0.075}, crash{"crash", 0.12, 0.12},
        pedal{"hihat-pedal", 0.075, 0.118};
    if (!c.groove.learned()) {
        const phrase_and_fill patterns = make_shaped_patterns(kFourFour);
        const time_keeper_patterns keeper =
            make_time_keeper_patterns(patterns, test_support::plan_from_settings(), cymbal_draws);
        const drum_patterns drums = build_drum_lines(patterns, kFourFour);
        // Only the hi-hat opens before the fills.
        const cymbal_lines cymbals = build_cymbal_lines(keeper, test_support::plan_from_settings(), !c.ride);
        const pattern* lines[5] = {&drums.bass, &drums.tom1, &drums.tom2, &drums.floor_tom, &drums.snare};
        for (int d = 0; d < 5; ++d) pieces.push_back({drum_gains[d], *lines[d], {}, drum_of[d], drum_of[d]});
        if (c.ride)
            pieces.push_back({ride, cymbals.time_keeper, {}, drum::ride, drum::ride});
        else
            pieces.push_back({hat, cymbals.time_keeper, {}, drum::hihat_closed, drum::hihat_open});
        pieces.push_back({crash, cymbals.crash, {}, drum::crash, drum::crash});
    } else {
        // A styled run plays the ride beside the hi-hat (the kit has it), and the pedal hi-hat;
        // every strike at its drawn velocity and offset.
        styled = make_styled_lines(test_support::styled_plan(*c.groove.table, options.measure, !c.ride, true, c.loop),
                                   cymbal_draws);
        const auto piece = [](const stem_gains& g, const styled_line& l, drum strike, drum open) {
            return voice_piece{g, l.strikes, {&l.velocities, &l.offsets}, strike, open};
        };
        for (int d = 0; d < 5; ++d)
            pieces.push_back(piece(drum_gains[d], styled->lines[static_cast<std::size_t>(d)], drum_of[d], drum_of[d]));
        if (!c.ride) pieces.push_back(piece(hat, styled->of(voice::hihat), drum::hihat_closed, drum::hihat_open));
        pieces.push_back(piece(ride, styled->of(voice::ride), drum::ride, drum::ride));
        pieces.push_back(piece(crash, styled->of(voice::crash), drum::crash, drum::crash));
        pieces.push_back(piece(pedal, styled->of(voice::pedal_hat), drum::hihat_pedal, drum::hihat_pedal));
    }

    // The drums render bass drum, tom 1, tom 2, snare, floor tom; then the time-keeper, then the
    // crash (a styled run's cymbals draw nothing as they render).
    // The variant records, which the tracks refer to, live as long as the tracks.
    std::array<std::array<sample, 5>, 9> closed, open;
    for (const int d : {0, 1, 2, 4, 3}) {
        const std::array<sample, 5>& v = closed[static_cast<std::size_t>(d)] = variants_of(dir.path(), drum_of[d]);
        render_sample(tracks[static_cast<std::size_t>(d)], pieces[static_cast<std::size_t>(d)].line, v[0], v[1], v[2],
                      v[3], v[4], options.swing, pieces[static_cast<std::size_t>(d)].dynamics);
    }
    std::vector<std::size_t> cymbal_order;
    for (std::size_t k = 5; k < pieces.size(); ++k)
        if (std::string(pieces[k].gains.stem) != "crash") cymbal_order.push_back(k);
    for (std::size_t k = 5; k < pieces.size(); ++k)
        if (std::string(pieces[k].gains.stem) == "crash") cymbal_order.push_back(k);
    for (const std::size_t k : cymbal_order) {
        closed[k] = variants_of(dir.path(), pieces[k].strike);
        open[k] = variants_of(dir.path(), pieces[k].open);
        render_cymbal(tracks[k], pieces[k].line, pointers(closed[k]), pointers(open[k]), cymbal_draws, options.swing,
                      pieces[k].dynamics);
    }
    // A loop folds every track onto the loop, each last open hit choked where the first hit
    // comes again.
    const std::int64_t loop = c.loop ? test_support::plan_from_settings(options.measure).loop_frames : 0;
    if (c.loop) {
        ASSERT_FALSE(tracks[5].hits.empty());
        ASSERT_GE(tracks[5].hits.back().variant, kOpenVariants) << "the case's last hat strike must be open";
        for (drum_track& track : tracks) choke_open_hit_at_the_loop(track, loop);
    }

    SF_INFO info{};
    const std::vector<float> mix = read_float_wav(dir / "groove.wav", &info);
    ASSERT_GT(info.frames, 0);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const stem_gains& g = pieces[k].gains;
        const std::vector<float> written = read_float_wav(dir / (std::string("groove-") + g.stem + ".wav"));
        const std::vector<float> expected = stem_of(tracks[k], info.frames, loop, g);
        ASSERT_EQ(written.size(), expected.size()) << g.stem;
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < written.size(); ++i)
            if (written[i] != expected[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << g.stem << ": first at value " << first << " (frame " << first / 2 << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, WholeRunPieces,
                         ::testing::Values(pieces_case{"HiHat", false, kRandomStyle, 8},
                                           pieces_case{"Ride", true, kRandomStyle, 21},
                                           pieces_case{"HiHatInFunk", false, *parse_style("funk"), 5},
                                           pieces_case{"RideInJazz", true, *parse_style("jazz"), 3},
                                           // A seed whose hat rests through the fill: its open
                                           // strike before the fill rings over the join.
                                           pieces_case{"LoopedHiHat", false, kRandomStyle, 16, true,
                                                       "groove\n240 1 1 1 70 70 70 80\n"}),
                         [](const auto& info) { return std::string(info.param.name); });
