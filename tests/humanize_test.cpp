// How far the humanize amount lets a styled run's strikes stray: on their places at their means
// at 0 %, as drawn at 100 %, twice as far at 200 %, and the same strikes drawn at every amount.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "score/random_generator.h"
#include "score/strike_placement.h"
#include "settings/track_settings.h"
#include "styles/styled_composer.h"
#include "styles/styled_lines.h"
#include "styles/styles.h"
#include "test_support.h"
#include "written_files.h"

namespace {

constexpr meter kSixteenths{4, 4, true};

// A styled track as drawn and as placed at one humanize amount, and its generators after it.
struct humanized_track {
    track_plan plan;
    styled_lines drawn;
    score placed;
    int next_draw = 0;           // the run's generator's next number
    std::mt19937 cymbal_draws;   // the cymbals' generator
};

// Two blocks of two phrases of two measures of a style with every voice, swung as its drummers
// swing, at 40 BPM: a sixteenth is 0.375 s, wider than twice any drawn offset, so the strikes
// keep the order of their slots at every amount.
humanized_track track_at(const char* style_name, double amount, unsigned seed)
{
    test_support::set_track(40, 2, 1, 2, kSixteenths);
    Density_Bass = Density_Toms = Density_Snare = Density_Hats = 70;
    const style s = *parse_style(style_name);
    humanized_track t;
    t.plan = test_support::styled_plan(*s.table, kSixteenths, true, true);
    t.plan.swing = style_swing(s).value_or(50.0);
    t.plan.humanize = amount;
    run_srand(seed);
    std::mt19937 lines_draws(seed);
    t.drawn = make_styled_lines(t.plan, lines_draws);
    run_srand(seed);
    t.cymbal_draws.seed(seed);
    t.placed = compose_styled(t.plan, t.cymbal_draws);
    t.next_draw = run_rand();
    return t;
}

// Where a slot's strike sits before its offset: its place on the grid, or the swing's.
std::int64_t place_of(const track_plan& plan, std::size_t slot)
{
    const int frames = plan.timing.frames_per_slot;
    const int delay = swing_delay_frames(plan.swing, frames * plan.slots_per_quarter() / 2);
    const auto i = static_cast<std::int64_t>(slot);
    return i * frames + swing_shift(i, plan.slots_per_quarter(), delay);
}

// The slots of a line that strike, in order.
std::vector<std::size_t> striking_slots(const styled_line& line)
{
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < line.strikes.size(); ++i)
        if (line.strikes[i] != kRest) slots.push_back(i);
    return slots;
}

struct humanize_case {
    const char* style;
    double amount;
};

class Humanize : public ::testing::TestWithParam<humanize_case> {};

}  // namespace

// Each strike lies amount times as far from its place and from its place's mean velocity as the
// default's (the rounding aside, and where neither the track's start nor 1 to 127 bound it): on
// its place at its mean at 0, exactly twice as far at 200. The draws stay those of the default.
TEST_P(Humanize, ScalesEachStrikesOffsetAndVelocitySwingAndDrawsTheSame)
{
    const humanize_case c = GetParam();
    const humanized_track as_drawn = track_at(c.style, 1.0, 11);
    const humanized_track t = track_at(c.style, c.amount, 11);
    EXPECT_EQ(t.next_draw, as_drawn.next_draw);
    EXPECT_EQ(t.cymbal_draws, as_drawn.cymbal_draws);

    int strikes = 0, off_their_place = 0, off_their_mean = 0;
    for (const voice v : t.plan.voices) {
        SCOPED_TRACE(voice_of(v).print_label);
        const styled_line& line = t.drawn.of(v);
        const std::vector<std::size_t> slots = striking_slots(line);
        const strike_line& at_amount = t.placed.of(v);
        const strike_line& at_one = as_drawn.placed.of(v);
        ASSERT_EQ(at_amount.size(), slots.size());
        ASSERT_EQ(at_one.size(), slots.size());
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const std::size_t slot = slots[k];
            const std::int64_t place = place_of(t.plan, slot);
            const int mean = line.means[slot];
            ASSERT_GE(mean, 1);
            // The default plays the line as drawn.
            EXPECT_EQ(at_one[k].start_frame, std::max<std::int64_t>(0, place + line.offsets[slot])) << slot;
            EXPECT_EQ(at_one[k].velocity, line.velocities[slot]) << slot;

            const std::int64_t drawn_offset = at_one[k].start_frame - place;
            const std::int64_t offset = at_amount[k].start_frame - place;
            if (place + line.offsets[slot] * c.amount >= 0)
                EXPECT_LE(std::abs(static_cast<double>(offset) - c.amount * static_cast<double>(drawn_offset)), 0.5)
                    << "slot " << slot << ": " << offset << " frames off its place, " << drawn_offset << " drawn";
            else
                EXPECT_EQ(at_amount[k].start_frame, 0) << "a strike before the track's start stays at its start";

            // Bounded by 127 and by the style's drummers' floor for the strike.
            const double swing = c.amount * (at_one[k].velocity - mean);
            const int velocity = at_amount[k].velocity;
            const int floor = std::max(1, int{line.floors[slot]});
            if (mean + swing > floor && mean + swing < 127.0)
                EXPECT_LE(std::abs(velocity - mean - swing), 0.5)
                    << "slot " << slot << ": velocity " << velocity << ", drawn " << at_one[k].velocity << ", mean " << mean;
            else
                EXPECT_EQ(velocity, mean + swing <= floor ? floor : 127) << slot;
            EXPECT_EQ(at_amount[k].variant % kOpenVariants, layer_of_velocity(velocity)) << "the layer follows";
            EXPECT_EQ(at_amount[k].variant >= kOpenVariants, at_one[k].variant >= kOpenVariants) << "open as drawn";
            ++strikes;
            off_their_place += drawn_offset != 0;
            off_their_mean += at_one[k].velocity != mean;
        }
    }
    // The track is loose as drawn, so the amount has something to scale.
    EXPECT_GT(strikes, 100);
    EXPECT_GT(off_their_place, strikes * 9 / 10);
    EXPECT_GT(off_their_mean, strikes / 2);
}

INSTANTIATE_TEST_SUITE_P(Amounts, Humanize,
                         ::testing::Values(humanize_case{"rock", 0.0}, humanize_case{"rock", 0.5},
                                           humanize_case{"rock", 2.0}, humanize_case{"funk", 0.0},
                                           humanize_case{"funk", 2.0}, humanize_case{"jazz", 0.0},
                                           humanize_case{"jazz", 1.5}, humanize_case{"jazz", 2.0},
                                           humanize_case{"shuffle", 0.0}, humanize_case{"latin", 2.0}),
                         [](const auto& info) {
                             return std::string(info.param.style) + "At" +
                                    std::to_string(static_cast<int>(info.param.amount * 100));
                         });

// The means the velocities are drawn around: the drawn velocities lie about them, as many above
// as below.
TEST(Humanize, TheMeansAreTheCentreOfTheDrawnVelocities)
{
    for (const char* style : {"rock", "funk", "jazz"}) {
        SCOPED_TRACE(style);
        double above = 0, below = 0;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            const humanized_track t = track_at(style, 1.0, seed);
            for (const voice v : t.plan.voices) {
                const styled_line& line = t.drawn.of(v);
                for (const std::size_t slot : striking_slots(line)) {
                    above += line.velocities[slot] > line.means[slot];
                    below += line.velocities[slot] < line.means[slot];
                }
            }
        }
        EXPECT_GT(above + below, 500);
        EXPECT_NEAR(above / (above + below), 0.5, 0.1);
    }
}

namespace {

struct written_run {
    std::string rows;  // what is printed before the audio is made
    std::string out;
    std::vector<std::string> files;
    std::vector<std::vector<test_support::midi_note>> notes;
};

const char* const kRunFiles[] = {"t.wav", "t.mid", "t-kick.wav", "t-snare.wav", "t-hihat.wav", "t-crash.wav"};

// A rock track with cymbals, the MIDI file and the stems, at 60 BPM: a sixteenth is 240 ticks.
written_run run_with(const test_support::temp_dir& dir, const std::string& humanize)
{
    const auto run = test_support::run_program(DRUMDICE_BINARY, "t\n60 2 1 2 60 50 60 60\n", dir.path(), "",
                                               "--seed 8 --style rock --cymbals --midi --stems " + humanize);
    EXPECT_EQ(run.exit_status, 0) << humanize << ": " << run.err;
    written_run w;
    w.out = run.out;
    w.rows = run.out.substr(0, run.out.find("done."));
    for (const char* file : kRunFiles) w.files.push_back(test_support::read_file(dir / file));
    w.notes = test_support::note_ons(dir / "t.mid");
    return w;
}

}  // namespace

TEST(Humanize, BuiltProgramWritesTheDefaultsBytesAt100AndTheSameStrikesAtEveryAmount)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    for (const kit_entry& e : kCymbalLoadOrder) test_support::write_file(dir / e.file_name, "[tiny]\n0.1\n-0.1\n");
    const written_run plain = run_with(dir, "");
    ASSERT_FALSE(plain.notes.empty());
    const written_run at_100 = run_with(dir, "--humanize 100");
    EXPECT_EQ(at_100.out, plain.out);
    for (std::size_t f = 0; f < std::size(kRunFiles); ++f) EXPECT_EQ(at_100.files[f], plain.files[f]) << kRunFiles[f];

    for (const char* amount : {"0", "37.5", "200"}) {
        SCOPED_TRACE(amount);
        const written_run w = run_with(dir, std::string("--humanize ") + amount);
        EXPECT_EQ(w.rows, plain.rows);
        ASSERT_EQ(w.notes.size(), plain.notes.size());
        for (std::size_t track = 0; track < w.notes.size(); ++track)
            EXPECT_EQ(w.notes[track].size(), plain.notes[track].size()) << "track " << track + 2;
    }
    // At 0 every note lies on its sixteenth.
    const written_run tight = run_with(dir, "--humanize 0");
    int off_the_grid = 0;
    for (std::size_t track = 0; track < tight.notes.size(); ++track) {
        for (std::size_t k = 0; k < tight.notes[track].size(); ++k) {
            EXPECT_EQ(tight.notes[track][k].tick % 240, 0) << "track " << track + 2 << " note " << k;
            off_the_grid += plain.notes[track][k].tick % 240 != 0;
        }
    }
    EXPECT_GT(off_the_grid, 50) << "the default's notes lie off the grid";
}
