// Styles learned from human drumming: the tables as a whole, the generator's densities, the feel's
// figures and drift, every style in every meter, the lines as a plan's cymbals and sample rate have
// them, and a run with --style random that is the run without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "patterns/cymbal_patterns.h"
#include "score/drum_kit.h"
#include "styles/groove_generator.h"
#include "score/random_generator.h"
#include "styles/styled_lines.h"
#include "styles/styles.h"
#include "settings/command_line.h"
#include "settings/track_settings.h"
#include "style_fixture.h"
#include "test_support.h"

namespace {

constexpr meter kSixteenths{4, 4, true};

// Turns a pattern into text, one character per slot, so a failure message can show it and sets and
// string comparisons can hold it.
std::string text_of(const pattern& p) { return std::string(p.begin(), p.end()); }

// A draw that counts on from a seed, as the run's generator does.
groove_draw draws_from(unsigned seed)
{
    auto g = std::make_shared<random_generator>(seed);
    return [g] { return static_cast<std::uint32_t>((*g)()); };
}


// A generator of the style at these densities, in the family f, in measures of the meter.
groove_generator in_family(const style_table& table, const groove_densities& d, int f, const meter& m = kSixteenths)
{
    groove_generator g(table, m, d);
    // The draw that lands in the middle of the family's share.
    double below = 0;
    for (int k = 0; k < f; ++k) below += table.families[k].weight;
    const double middle = below + table.families[f].weight / 2;
    g.choose_family([middle] { return static_cast<std::uint32_t>(middle * 2147483648.0); });
    return g;
}

}  // namespace

TEST(Styles, EveryStyleOfTheDataIsThereByName)
{
    for (const char* name : {"rock", "halftime", "disco", "funk", "shuffle", "soul", "hiphop", "jazz", "latin",
                             "reggae", "pop", "punk", "afrobeat"}) {
        const std::optional<style> s = parse_style(name);
        ASSERT_TRUE(s && s->learned()) << name;
        EXPECT_EQ(style_name(*s), name);
        EXPECT_NE(style_names().find(name), std::string::npos) << name;
    }
    EXPECT_EQ(parse_style("random"), kRandomStyle);
    // A name in any case, and nothing more.
    EXPECT_EQ(parse_style("Rock"), parse_style("rock"));
    EXPECT_EQ(parse_style("RANDOM"), kRandomStyle);
    EXPECT_FALSE(parse_style("rock "));
    EXPECT_FALSE(parse_style("roc"));
    EXPECT_FALSE(parse_style("r\xc3\xb6" "ck"));
    EXPECT_EQ(style_names().rfind("random, rock, ", 0), 0u);
}

TEST(Styles, EveryTableIsWhole)
{
    for (const style_table& t : style_tables()) {
        SCOPED_TRACE(t.name);
        ASSERT_GT(t.family_count, 0);
        double weights = 0;
        for (int f = 0; f < t.family_count; ++f) {
            weights += t.families[f].weight;
            for (const auto& counts : t.families[f].count_percentiles)
                EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        }
        EXPECT_NEAR(weights, 1.0, 1e-3);
        EXPECT_GE(t.swing_percent, 50.0f);
        EXPECT_LE(t.swing_percent, 75.0f);
        const float share = t.kit_drift_share;
        EXPECT_TRUE(share >= 0 && share < 1);
    }
}

TEST(Styles, AUniformDrawFallsInTheFamilyWhoseShareHoldsIt)
{
    // Shares exact in binary, short of 1: what is left over falls to the last family.
    struct family {
        float weight;
    };
    const family families[] = {{0.5f}, {0.25f}, {0.125f}};
    struct pick {
        double u;
        int family;
    };
    for (const pick p : {pick{0.0, 0}, pick{0.4999, 0}, pick{0.5, 1}, pick{0.7499, 1}, pick{0.75, 2},
                         pick{0.8749, 2}, pick{0.875, 2}, pick{0.9999, 2}})
        EXPECT_EQ(family_at(p.u, std::span<const family>(families)), p.family) << p.u;
    EXPECT_EQ(family_at(0.3, std::span<const family>(families, 1)), 0);
}

TEST(Styles, DensityZeroIsSilentAndOneIsTheBackbone)
{
    for (const style_table& t : style_tables()) {
        SCOPED_TRACE(t.name);
        const groove_draw draw = draws_from(3);
        groove_generator silent(t, kSixteenths, {0, 0, 0, 0});
        silent.choose_family(draw);
        for (const std::uint64_t part : silent.next_measure(nullptr, nullptr, draw, &draw)) EXPECT_EQ(part, 0u);
        for (int f = 0; f < t.family_count; ++f) {
            groove_generator backbone = in_family(t, {1, 1, 1, 1}, f);
            // The drums play the style's backbone; the family's time-keeper the quarter notes.
            const auto& bb = t.families[f].backbone;
            const groove_measure m = backbone.next_measure(nullptr, nullptr, draw, &draw);
            EXPECT_EQ(m[static_cast<std::size_t>(groove_part::kick)], t.backbone[0]);
            EXPECT_EQ(m[static_cast<std::size_t>(groove_part::snare)], t.backbone[1]);
            EXPECT_EQ(m[static_cast<std::size_t>(groove_part::ghost)], 0u);
            const auto keeper = static_cast<groove_part>(t.families[f].time_keeper);
            const auto time = [keeper](groove_part p) { return keeper == p ? 0x1111u : 0u; };
            EXPECT_EQ(m[static_cast<std::size_t>(groove_part::hat)], time(groove_part::hat));
            EXPECT_EQ(m[static_cast<std::size_t>(groove_part::ride)], time(groove_part::ride));
            EXPECT_EQ(m[static_cast<std::size_t>(groove_part::pedal)],
                      keeper == groove_part::pedal ? 0x1111u : bb[4]);
        }
    }
}

TEST(Styles, RockPlaysItsBackboneAtDensityOne)
{
    // In the families of most of rock's measures: the kick on 1, the snare on 2 and 4, the hat or
    // the ride on the quarter notes; and in the style's own backbone.
    const style_table& rock = *parse_style("rock")->table;
    double kick = 0, snare = 0, time = 0;
    for (int f = 0; f < rock.family_count; ++f) {
        const auto& bb = rock.families[f].backbone;
        const double w = rock.families[f].weight;
        kick += bb[0] == 0x0001 ? w : 0;
        snare += bb[1] == 0x1010 ? w : 0;
        time += (bb[2] | bb[3]) == 0x1111 ? w : 0;
    }
    EXPECT_GT(kick, 0.9);
    EXPECT_GT(snare, 0.6);
    EXPECT_GT(time, 0.6);
    // What density 1 plays, the backbone rock's drummers share.
    EXPECT_EQ(rock.backbone[0], 0x0001);
    EXPECT_EQ(rock.backbone[1], 0x1010);
}

TEST(Styles, MoreStrikesAsTheDensityRises)
{
    for (const style_table& t : style_tables()) {
        for (int f = 0; f < t.family_count; ++f) {
            for (int v = 0; v < kDensityVoices; ++v) {
                double last = 0;
                // Density 1 plays the style's backbone, not the family's least (above).
                for (const int d : {0, 10, 30, 50, 70, 90, 100}) {
                    const double strikes =
                        in_family(t, {d, d, d, d}, f).expected_strikes(static_cast<density_voice>(v));
                    EXPECT_GE(strikes, last - 1e-9) << t.name << " family " << f << " voice " << v << " density " << d;
                    last = strikes;
                }
            }
        }
    }
}

TEST(Styles, DensityFiftyPlaysAFamilysTypicalMeasure)
{
    // At 50 a family's measures strike as often as the median of its drummers' measures, or as
    // the backbone where that asks for more; and so at 100 for the 95th percentile.
    for (const style_table& t : style_tables()) {
        for (int f = 0; f < t.family_count; ++f) {
            for (const auto& [d, percentile] : {std::pair{50, 10}, std::pair{100, 19}}) {
                const groove_generator g = in_family(t, {d, d, d, d}, f);
                for (const density_voice v : {density_voice::kick, density_voice::snare}) {
                    const auto k = static_cast<std::size_t>(v);
                    const double wanted = std::max<double>(t.families[f].count_percentiles[k][percentile],
                                                           std::popcount(t.families[f].backbone[k]));
                    // Unless the family's chances cannot reach it within the density's bounds.
                    EXPECT_NEAR(g.expected_strikes(v), wanted, 0.25 + 0.1 * wanted)
                        << t.name << " family " << f << " voice " << k << " density " << d;
                }
            }
        }
    }
}

TEST(Styles, VelocitiesAndTimingMatchTheirTablesOverManyDraws)
{
    const style_table& funk = *parse_style("funk")->table;
    groove_feel feel(funk, 0);
    const groove_draw draw = draws_from(11);
    // The part and sixteenth whose velocities lie farthest inside 1 to 127, which would bend a
    // figure near them.
    std::size_t snare = 0;
    int step = 0;
    double room = 0;
    for (std::size_t p = 0; p < kGrooveParts; ++p)
        for (int s = 0; s < kGrooveSteps; ++s) {
            const double m = funk.families[0].velocity[p][static_cast<std::size_t>(s)];
            const double sd = std::max(1, int{funk.families[0].velocity_spread[p][static_cast<std::size_t>(s)]});
            if (std::min(m - 1, 127 - m) / sd > room) {
                room = std::min(m - 1, 127 - m) / sd;
                snare = p;
                step = s;
            }
        }
    const auto part = static_cast<groove_part>(snare);
    std::vector<double> v, t;
    for (int k = 0; k < 40000; ++k) {
        feel.next_slot(draw);
        v.push_back(feel.velocity(part, step, draw));
        t.push_back(feel.offset_ms(part, step, draw));
    }
    const auto mean = [](const std::vector<double>& x) {
        double s = 0;
        for (double e : x) s += e;
        return s / static_cast<double>(x.size());
    };
    const auto spread = [&](const std::vector<double>& x) {
        const double m = mean(x);
        double s = 0;
        for (double e : x) s += (e - m) * (e - m);
        return std::sqrt(s / static_cast<double>(x.size()));
    };
    const double vmean = funk.families[0].velocity[snare][step], vsd = funk.families[0].velocity_spread[snare][step];
    ASSERT_TRUE(vmean - 3 * vsd >= 1 && vmean + 3 * vsd <= 127) << vmean << " " << vsd;
    EXPECT_NEAR(mean(v), vmean, 1.0);
    // Within a percent or so over 40000 draws: the drift from strike to strike keeps the spread
    // about the part's level, the share of it that is not the level's.
    const double within = vsd * std::sqrt(1.0 - funk.velocity_level[snare]);
    EXPECT_NEAR(spread(v), within, 0.04 * within);
    const double vm = mean(v);
    // A slow drift under each strike's own scatter: successive velocities correlate by the drift's
    // share times its correlation, and four strikes apart by nearly as much.
    const auto lagged = [&](std::size_t lag) {
        double sum = 0;
        for (std::size_t k = 0; k + lag < v.size(); ++k) sum += (v[k] - vm) * (v[k + lag] - vm);
        return sum / (static_cast<double>(v.size()) * spread(v) * spread(v));
    };
    const double rho = funk.velocity_drift[snare], share = funk.velocity_drift_share[snare];
    EXPECT_NEAR(lagged(1), share * rho, 0.03) << "successive velocities correlate as the drift's";
    EXPECT_NEAR(lagged(4), share * std::pow(rho, 4), 0.03) << "four strikes apart, as the drift's";
    EXPECT_NEAR(mean(t), funk.offset[snare][step] / 10.0, 1.5);
    EXPECT_NEAR(spread(t), funk.offset_spread[snare][step] / 10.0, 0.15 * funk.offset_spread[snare][step] / 10.0);
}

TEST(Styles, TimingDriftsFromStrikeToStrikeAsTheTablesSay)
{
    // A part striking on every slot: successive offsets correlate by the kit's share of its drift
    // times its correlation, plus the rest times the part's own.
    for (const char* name : {"rock", "jazz", "funk"}) {
        const style_table& t = *parse_style(name)->table;
        groove_feel feel(t, 0);
        const groove_draw draw = draws_from(5);
        std::vector<double> o;
        for (int k = 0; k < 60000; ++k) {
            feel.next_slot(draw);
            o.push_back(feel.offset_ms(groove_part::kick, 0, draw));
        }
        double m = 0;
        for (double e : o) m += e;
        m /= static_cast<double>(o.size());
        double num = 0, den = 0;
        for (std::size_t k = 0; k + 1 < o.size(); ++k) num += (o[k] - m) * (o[k + 1] - m);
        for (double e : o) den += (e - m) * (e - m);
        const auto kick = static_cast<std::size_t>(groove_part::kick);
        const double expected = t.kit_drift_share * t.kit_drift + (1 - t.kit_drift_share) * t.part_drift[kick];
        EXPECT_NEAR(num / den, expected, 0.05) << name;
    }
}

TEST(Styles, EveryStyleLaysOutEveryMeter)
{
    const std::vector<meter> meters = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {7, 4}, {15, 4}, {3, 8},
                                       {5, 8}, {6, 8}, {7, 8}, {9, 8}, {12, 8}};
    for (const style_table& t : style_tables()) {
        for (meter m : meters) {
            m.sixteenths = true;
            for (const int d : {0, 1, 100}) {
                SCOPED_TRACE(std::string(t.name) + " " + m.label() + " density " + std::to_string(d));
                test_support::set_track(100, 2, 2, 2, m);
                Density_Bass = Density_Toms = Density_Snare = Density_Hats = d;
                run_srand(9);
                std::mt19937 cymbal_draws(9);
                const styled_lines lines = make_styled_lines(test_support::styled_plan(t, m, true, true), cymbal_draws);
                // The track's slots and the closing hit's.
                const auto slots = static_cast<std::size_t>(track_length) + 1;
                ASSERT_EQ(lines.of(voice::bass).strikes.size(), slots);
                ASSERT_EQ(lines.of(voice::hihat).strikes.size(), slots);
                ASSERT_EQ(lines.rows.front().phrase.size(), static_cast<std::size_t>(2 * m.slots_per_measure()));
                // The phrases' measures: none at 0; at 1 the family's backbone, the same in each.
                const auto per_measure = static_cast<std::size_t>(m.slots_per_measure());
                const auto measure_of = [&](const pattern& line, std::size_t k) {
                    return text_of(pattern(line.begin() + static_cast<long>(k * per_measure),
                                           line.begin() + static_cast<long>((k + 1) * per_measure)));
                };
                // Two measures a phrase, two phrases and a fill phrase a block: the fill ends measure 5,
                // and the kick after it comes in on measure 6's downbeat.
                for (const std::size_t measure : {0, 1, 2, 3, 4, 7, 8, 9}) {
                    const std::size_t k = measure;
                    const std::string kick = measure_of(lines.of(voice::bass).strikes, measure);
                    if (d == 0) {
                        EXPECT_EQ(kick, std::string(per_measure, kRest)) << k;
                    }
                    if (d == 1) {
                        EXPECT_EQ(kick, measure_of(lines.of(voice::bass).strikes, 0)) << k;
                        EXPECT_EQ(measure_of(lines.of(voice::snare).strikes, measure), measure_of(lines.of(voice::snare).strikes, 0))
                            << k;
                    }
                }
                for (std::size_t i = 0; i < slots; ++i) {
                    for (const styled_line* line : {&lines.of(voice::snare), &lines.of(voice::hihat), &lines.of(voice::pedal_hat)})
                        EXPECT_EQ(line->velocities[i] == 0, line->strikes[i] == kRest) << "slot " << i;
                }
            }
        }
    }
}

namespace {

// An afrobeat track's lines, the run's generator seeded with 5, the cymbals drawing from theirs.
styled_lines afrobeat_lines(const track_plan& plan, std::mt19937& cymbal_draws)
{
    run_srand(5);
    return make_styled_lines(plan, cymbal_draws);
}

const style_table& afrobeat() { return *parse_style("afrobeat")->table; }

// Two blocks of two phrases of two measures, every density at 80.
void set_afrobeat_track()
{
    test_support::set_track(100, 2, 1, 2, kSixteenths);
    Density_Bass = Density_Toms = Density_Snare = Density_Hats = 80;
}

bool silent(const styled_line& line)
{
    return std::all_of(line.strikes.begin(), line.strikes.end(), [](char c) { return c == kRest; });
}

}  // namespace

TEST(StyledLines, PlayTheCymbalsOfThePlansVoicesAndAMissingOnesPartOnTheOther)
{
    struct cymbal_case {
        bool hat, ride;
        std::size_t printed_rows;  // the drums', the pedal's and those of the cymbals played
    };
    for (const cymbal_case c : {cymbal_case{true, true, 8}, cymbal_case{true, false, 7}, cymbal_case{false, true, 7}}) {
        SCOPED_TRACE(std::string(c.hat ? "hi-hat " : "") + (c.ride ? "ride" : ""));
        set_afrobeat_track();
        std::mt19937 cymbal_draws(5);
        const styled_lines l =
            afrobeat_lines(test_support::styled_plan(afrobeat(), kSixteenths, c.hat, c.ride), cymbal_draws);
        // The family keeps time on one of the two: alone, either one plays its part too.
        EXPECT_FALSE(silent(l.of(voice::hihat)) && silent(l.of(voice::ride)));
        EXPECT_TRUE(c.hat || silent(l.of(voice::hihat)));
        EXPECT_TRUE(c.ride || silent(l.of(voice::ride)));
        EXPECT_FALSE(silent(l.of(voice::pedal_hat)));
        EXPECT_FALSE(silent(l.of(voice::crash)));
        EXPECT_EQ(l.rows.size(), c.printed_rows);
        // Only the hi-hat opens.
        EXPECT_EQ(std::count(l.of(voice::ride).strikes.begin(), l.of(voice::ride).strikes.end(), kOpenStrike), 0);
    }
}

TEST(StyledLines, APlanWithoutCymbalsLaysNoneAndLeavesTheirGeneratorUntouched)
{
    set_afrobeat_track();
    track_plan plan = test_support::styled_plan(afrobeat(), kSixteenths, true, true);
    plan.cymbals = false;
    plan.voices = run_voices(false, false);
    std::mt19937 cymbal_draws(5);
    const styled_lines l = afrobeat_lines(plan, cymbal_draws);
    for (const styled_line* line : {&l.of(voice::hihat), &l.of(voice::ride), &l.of(voice::pedal_hat), &l.of(voice::crash)}) EXPECT_TRUE(silent(*line));
    EXPECT_FALSE(silent(l.of(voice::bass)));
    EXPECT_EQ(l.rows.size(), std::size_t{kDrumVoices}) << "only the drums' rows";
    EXPECT_EQ(cymbal_draws, std::mt19937(5));
}

TEST(StyledLines, OffsetsAreFramesAtThePlansSampleRate)
{
    set_afrobeat_track();
    track_plan plan = test_support::styled_plan(afrobeat(), kSixteenths, true, true);
    std::mt19937 draws_at_44100(5), draws_at_88200(5);
    const styled_lines at_44100 = afrobeat_lines(plan, draws_at_44100);
    plan.sample_rate = 88200;
    const styled_lines at_88200 = afrobeat_lines(plan, draws_at_88200);
    // The same strikes, velocities and milliseconds: at twice the rate, twice the frames, give or
    // take each one's rounding.
    int off_the_grid = 0;
    for (std::size_t d = 0; d < kDrumVoices; ++d) {
        const styled_line& a = at_44100.lines[d];
        const styled_line& b = at_88200.lines[d];
        ASSERT_EQ(a.strikes, b.strikes) << d;
        ASSERT_EQ(a.velocities, b.velocities) << d;
        for (std::size_t i = 0; i < a.offsets.size(); ++i) {
            EXPECT_LE(std::abs(b.offsets[i] - 2 * a.offsets[i]), 1) << d << " slot " << i;
            off_the_grid += a.offsets[i] != 0;
        }
    }
    EXPECT_GT(off_the_grid, 20);
}

// The closing hit and the crashes play only where a density plays something: the kick's where
// its density or a fill (the toms') lays it, the crashes unless every density is 0.
struct closing_case {
    int kick, toms, snare, hats;
    bool loop;
    bool closing_kick, crashes;
};

class ClosingHit : public ::testing::TestWithParam<closing_case> {};

TEST_P(ClosingHit, PlaysOnlyWhatTheDensitiesPlay)
{
    const closing_case& c = GetParam();
    const style_table& rock = *parse_style("rock")->table;
    test_support::set_track(100, 1, 1, 2, kSixteenths);
    Density_Bass = c.kick;
    Density_Toms = c.toms;
    Density_Snare = c.snare;
    Density_Hats = c.hats;
    run_srand(4);
    std::mt19937 cymbal_draws(4);
    const styled_lines lines =
        make_styled_lines(test_support::styled_plan(rock, kSixteenths, true, false, c.loop), cymbal_draws);
    const auto end = static_cast<std::size_t>(track_length);
    const pattern& kick = lines.of(voice::bass).strikes;
    const pattern& crash = lines.of(voice::crash).strikes;
    if (!c.loop) {
        ASSERT_EQ(kick.size(), end + 1);
        EXPECT_EQ(kick[end] != kRest, c.closing_kick);
        EXPECT_EQ(crash[end] != kRest, c.crashes);
    }
    // The track's first downbeat crashes as often as the style's drummers crash after a fill, and
    // only with the kick.
    if (!c.crashes || kick[0] == kRest) EXPECT_EQ(crash[0], kRest);
    if (c.kick + c.toms + c.snare + c.hats == 0) {
        for (const styled_line& line : lines.lines) {
            EXPECT_TRUE(std::all_of(line.strikes.begin(), line.strikes.end(), [](char s) { return s == kRest; }));
            EXPECT_TRUE(std::all_of(line.velocities.begin(), line.velocities.end(), [](auto v) { return v == 0; }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Densities, ClosingHit,
    ::testing::Values(closing_case{0, 0, 0, 0, false, false, false}, closing_case{0, 0, 0, 0, true, false, false},
                      closing_case{0, 0, 50, 50, false, false, true}, closing_case{0, 0, 0, 50, false, false, true},
                      closing_case{50, 0, 0, 0, false, true, true}, closing_case{0, 50, 0, 0, false, true, true},
                      closing_case{60, 50, 50, 60, false, true, true}));

TEST(Styles, SwungStylesAreRefusedInMetersOfEighths)
{
    for (const style_table& t : style_tables()) {
        for (const char* m : {"6/8", "7/8", "12/8"}) {
            const char* argv[] = {"drumdice", "--style", t.name, "--meter", m};
            std::ostringstream out, err;
            const command_line c = parse_command_line(5, argv, out, err);
            const bool swings = style_swing(style{&t}).has_value();
            EXPECT_EQ(c.exit_status, swings ? 2 : 0) << t.name << " " << m << ": " << err.str();
            if (!swings) {
                ASSERT_TRUE(c.run) << t.name;
                EXPECT_TRUE(c.run->measure.sixteenths);
            }
        }
    }
}

TEST(Styles, EveryStyleRunsWholeWithCymbalsMidiAndStems)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    for (const kit_entry& e : kCymbalLoadOrder) test_support::write_file(dir / e.file_name, "[tiny]\n0.1\n-0.1\n");
    for (const style_table& t : style_tables()) {
        const auto run = test_support::run_program(DRUMDICE_BINARY, "t\n110 1 2 1 50 50 50 50\n", dir.path(), "",
                                                   std::string("--seed 3 --cymbals --midi --stems --style ") + t.name);
        EXPECT_EQ(run.exit_status, 0) << t.name << ": " << run.err;
        // The rows print a character a sixteenth.
        EXPECT_NE(run.out.find("Bass Drum:"), std::string::npos);
        const std::size_t row = run.out.find("Bass Drum:");
        EXPECT_EQ(run.out.find('\n', row) - row, 10u + 16u) << t.name;
        EXPECT_NE(run.out.find("Pedal Hat:"), std::string::npos) << t.name;
        EXPECT_FALSE(test_support::read_file(dir / "t-hihat-pedal.wav").empty()) << t.name;
    }
}

TEST(Styles, RandomWritesWhatARunWithoutAStyleWrites)
{
    const test_support::temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    const std::string answers = "t\n120 2 2 1 60 40 50\n";
    const std::string options = "--seed 99 --midi --stems --meter 3/4";
    const auto plain = test_support::run_program(DRUMDICE_BINARY, answers, dir.path(), "", options);
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    // Both runs write to the same names in the same folder, so the first run's files must be read
    // into memory before the second run starts.
    const std::string wav = test_support::read_file(dir / "t.wav");
    const std::string mid = test_support::read_file(dir / "t.mid");
    const std::string snare = test_support::read_file(dir / "t-snare.wav");
    const auto random =
        test_support::run_program(DRUMDICE_BINARY, answers, dir.path(), "", options + " --style random");
    ASSERT_EQ(random.exit_status, 0) << random.err;
    EXPECT_EQ(random.out, plain.out);
    EXPECT_EQ(test_support::read_file(dir / "t.wav"), wav);
    EXPECT_EQ(test_support::read_file(dir / "t.mid"), mid);
    EXPECT_EQ(test_support::read_file(dir / "t-snare.wav"), snare);
    // The same seed and answers with a real style must print something else; without this, a
    // program that ignored --style would pass the comparisons above.
    const auto rock = test_support::run_program(DRUMDICE_BINARY, answers, dir.path(), "", options + " --style rock");
    ASSERT_EQ(rock.exit_status, 0) << rock.err;
    EXPECT_NE(rock.out, plain.out);
}

TEST(Styles, PlayTheTablesBeatsInTurnAndTheirFourthOnTheMeasuresLastBeat)
{
    // The tables are a 4/4 measure's sixteenths. N/4: a beat of the measure plays a beat of the
    // tables, its four sixteenths in order. N/8: a group of two or three eighths plays a beat of
    // the tables, its first eighth the beat's first, its others the beat's off-beat eighth.
    // Either way the last beat (or group) plays the tables' fourth, the snare's backbone, and a
    // fourth that is not the last the second.
    const struct {
        meter measure;
        std::vector<int> table_sixteenths;  // per beat in N/4, per eighth in N/8
    } cases[] = {
        {{1, 4}, {0}},
        {{2, 4}, {0, 12}},
        {{3, 4}, {0, 4, 12}},
        {{4, 4}, {0, 4, 8, 12}},
        {{5, 4}, {0, 4, 8, 4, 12}},
        {{7, 4}, {0, 4, 8, 4, 0, 4, 12}},
        {{15, 4}, {0, 4, 8, 4, 0, 4, 8, 4, 0, 4, 8, 4, 0, 4, 12}},
        {{3, 8}, {0, 2, 2}},
        {{5, 8}, {0, 2, 12, 14, 14}},
        {{6, 8}, {0, 2, 2, 12, 14, 14}},
        {{7, 8}, {0, 2, 4, 6, 12, 14, 14}},
        {{9, 8}, {0, 2, 2, 4, 6, 6, 12, 14, 14}},
        {{12, 8}, {0, 2, 2, 4, 6, 6, 8, 10, 10, 12, 14, 14}},
    };
    const style_table& rock = *parse_style("rock")->table;
    for (const auto& c : cases) {
        meter m = c.measure;
        m.sixteenths = true;
        SCOPED_TRACE(m.label());
        const groove_generator g(rock, m, {50, 50, 50, 50});
        const int per_unit = m.unit == 4 ? 4 : 2;  // slots of a beat, or of an eighth
        ASSERT_EQ(g.slots(), per_unit * static_cast<int>(c.table_sixteenths.size()));
        for (int s = 0; s < g.slots(); ++s)
            EXPECT_EQ(g.step_of(s), c.table_sixteenths[static_cast<std::size_t>(s / per_unit)] + s % per_unit)
                << "slot " << s;
    }
}

TEST(Styles, TheDensitysStrikesGrowWithTheMeasuresLength)
{
    // A density asks for its percentile of a 4/4 measure's strikes (or the backbone's, where that
    // asks for more) in a measure of this meter's length: a 5/4 measure plays five fourths of
    // them, a 6/8 measure three fourths; never fewer than the backbone plays in the meter.
    const std::vector<meter> meters = {{2, 4, true}, {3, 4, true}, {5, 4, true}, {7, 4, true},
                                       {6, 8, true}, {7, 8, true}, {12, 8, true}};
    for (const style_table& t : style_tables()) {
        for (const meter& m : meters) {
            for (int f = 0; f < t.family_count; ++f) {
                for (const auto& [d, percentile] : {std::pair{50, 10}, std::pair{100, 19}}) {
                    const groove_generator g = in_family(t, {d, d, d, d}, f, m);
                    ASSERT_EQ(g.family(), f);
                    for (const density_voice v : {density_voice::kick, density_voice::snare}) {
                        const auto k = static_cast<std::size_t>(v);
                        // The backbone strikes wherever its sixteenths fall in this meter.
                        const groove_part part = v == density_voice::kick ? groove_part::kick : groove_part::snare;
                        int backbone = 0;
                        for (int s = 0; s < g.slots(); ++s) backbone += g.chance(part, s) >= 1.0;
                        const double wanted = std::max(std::max<double>(t.families[f].count_percentiles[k][percentile],
                                                                        std::popcount(t.families[f].backbone[k])) *
                                                           g.slots() / kGrooveSteps,
                                                       static_cast<double>(backbone));
                        EXPECT_NEAR(g.expected_strikes(v), wanted, 0.25 + 0.1 * wanted)
                            << t.name << " " << m.label() << " family " << f << " voice " << k << " density " << d;
                    }
                }
            }
        }
    }
}

namespace {

// A styled track's lines, the run's generator and the cymbals' seeded alike.
styled_lines lines_of(const track_plan& plan, unsigned seed)
{
    run_srand(seed);
    std::mt19937 cymbal_draws(seed);
    return make_styled_lines(plan, cymbal_draws);
}

// The plan of a styled run without cymbals.
track_plan without_cymbals(const style_table& t, const meter& m, bool loop)
{
    track_plan plan = test_support::styled_plan(t, m, true, true, loop);
    plan.cymbals = false;
    plan.voices = run_voices(false, false);
    return plan;
}

}  // namespace

TEST(StyledLines, TheDrumsPlayAsWithoutCymbalsWhicheverCymbalsThePlanPlays)
{
    // The cymbals draw from their own generator: the drums' strikes, velocities and offsets are
    // those of the run without them, the kick under each crash included.
    std::size_t cymbal_strikes = 0;
    for (const style_table& t : style_tables()) {
        for (meter m : {meter{4, 4}, meter{5, 4}, meter{7, 8}}) {
            m.sixteenths = true;
            for (const int d : {30, 90}) {
                for (const bool loop : {false, true}) {
                    SCOPED_TRACE(std::string(t.name) + " " + m.label() + " density " + std::to_string(d) +
                                 (loop ? " loop" : ""));
                    test_support::set_track(100, 2, 1, 2, m);
                    Density_Bass = Density_Snare = Density_Toms = d;
                    Density_Hats = 70;
                    const styled_lines plain = lines_of(without_cymbals(t, m, loop), 7);
                    for (const auto& [hat, ride] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
                        const styled_lines with = lines_of(test_support::styled_plan(t, m, hat, ride, loop), 7);
                        for (const voice_entry& v : kVoiceTable) {
                            const styled_line& a = plain.of(v.which);
                            const styled_line& b = with.of(v.which);
                            if (v.role != voice_role::drum) {
                                cymbal_strikes += static_cast<std::size_t>(
                                    std::count_if(b.strikes.begin(), b.strikes.end(), [](char c) { return c != kRest; }));
                                continue;
                            }
                            EXPECT_EQ(text_of(b.strikes), text_of(a.strikes)) << v.stem_name << " hat " << hat << " ride " << ride;
                            EXPECT_TRUE(b.velocities == a.velocities) << v.stem_name << " hat " << hat << " ride " << ride;
                            EXPECT_TRUE(b.offsets == a.offsets) << v.stem_name << " hat " << hat << " ride " << ride;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(cymbal_strikes, 10000u) << "the cymbals play beside the drums";
}

TEST(StyledLines, APartWhoseCymbalIsNotPlayedStrikesTheOtherClosedAndOnlyTheHiHatsOwnOpen)
{
    // A style whose hi-hat (or ride) part strikes every sixteenth, every hi-hat strike of it
    // open: the part plays on its own cymbal, or on the other where the kit has only that one;
    // only the hi-hat's own part opens, and the ride's on the hi-hat stays closed. The crash
    // takes the hands off both where it lands with the kick: here, the groove having no kick and
    // the track no fill, on the closing hit alone.
    const struct {
        groove_part part;
        bool hat, ride;
        voice line;
        char letter;
    } cases[] = {
        {groove_part::hat, true, true, voice::hihat, kOpenStrike},
        {groove_part::hat, true, false, voice::hihat, kOpenStrike},
        {groove_part::hat, false, true, voice::ride, kRideLetter},
        {groove_part::ride, true, true, voice::ride, kRideLetter},
        {groove_part::ride, true, false, voice::hihat, kHatLetter},
        {groove_part::ride, false, true, voice::ride, kRideLetter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part == groove_part::hat ? "hi-hat part" : "ride part") + (c.hat ? ", hi-hat" : "") +
                     (c.ride ? ", ride" : ""));
        test_support::style_fixture style;
        style.groove_everywhere(c.part);
        style.family.open_chance.fill(255);
        style.table.open_again = 1.0f;
        test_support::set_track(100, 1, 1, 2, kSixteenths);
        Density_Bass = Density_Snare = Density_Hats = 50;
        Density_Toms = 0;  // no fills
        const styled_lines l = lines_of(test_support::styled_plan(style.table, kSixteenths, c.hat, c.ride), 3);
        const pattern& line = l.of(c.line).strikes;
        ASSERT_EQ(line.size(), 4u * 16 + 1);
        for (std::size_t s = 0; s < line.size(); ++s) {
            const bool crash = s + 1 == line.size();
            EXPECT_EQ(line[s], crash ? kRest : c.letter) << "slot " << s;
            EXPECT_EQ(l.of(voice::crash).strikes[s] != kRest, crash) << "slot " << s;
        }
        const voice other = c.line == voice::hihat ? voice::ride : voice::hihat;
        EXPECT_TRUE(silent(l.of(other))) << "the other cymbal";
    }
}

TEST(StyledLines, TheCrashLandsWithTheKickUnderIt)
{
    // Off the grid where the kick is, strike by strike, as one stroke of the foot and a hand.
    int off_the_grid = 0;
    std::vector<double> lags;
    for (const char* name : {"rock", "funk", "afrobeat", "jazz", "hiphop"}) {
        for (const bool loop : {false, true}) {
            SCOPED_TRACE(std::string(name) + (loop ? " loop" : ""));
            test_support::set_track(100, 1, 1, 6, kSixteenths);
            Density_Bass = Density_Snare = Density_Hats = 60;
            Density_Toms = 50;
            const styled_lines l = lines_of(test_support::styled_plan(*parse_style(name)->table, kSixteenths, true, true, loop), 13);
            const styled_line& crash = l.of(voice::crash);
            const styled_line& kick = l.of(voice::bass);
            int crashes = 0;
            for (std::size_t s = 0; s < crash.strikes.size(); ++s) {
                if (crash.strikes[s] == kRest) continue;
                ++crashes;
                ASSERT_NE(kick.strikes[s], kRest) << "a crash without the kick, slot " << s;
                // A hand lands a few milliseconds about the foot, within three of the style's spreads.
                const style_table& t = *parse_style(name)->table;
                const double lag_ms = (crash.offsets[s] - kick.offsets[s]) / 44.1;
                EXPECT_LE(std::abs(lag_ms - t.crash_after_kick_ms), 3 * t.crash_after_kick_spread_ms + 0.05) << "slot " << s;
                lags.push_back(lag_ms);
                off_the_grid += kick.offsets[s] != 0;
            }
            // On downbeats only, and on the closing hit always.
            EXPECT_GE(crashes, loop ? 0 : 1);
            EXPECT_LE(crashes, 7);
        }
    }
    // The crashes as often as the styles' drummers crash: a few dozen here, nearly all off the grid,
    // and not all at one lag behind the kick.
    EXPECT_GT(off_the_grid, 15);
    EXPECT_GT(*std::max_element(lags.begin(), lags.end()) - *std::min_element(lags.begin(), lags.end()), 5.0);
}

TEST(StyledLines, TheOpenHiHatHoldsItsPlacesFromMeasureToMeasureAsOftenAsTheStylesDrummers)
{
    // The hi-hat's places the same in every measure, the first measure's all open: after that each strike opens again
    // with the style's share after an open one, and with its share after a closed one.
    const struct {
        float again, anew;
        const char* measures;  // each measure's strikes: all open (O), all closed (x), or some of each (-)
    } cases[] = {
        {1.0f, 0.0f, "OOOO"},
        {0.0f, 0.0f, "Oxxx"},
        {0.0f, 1.0f, "OxOx"},
        {0.5f, 0.5f, "O---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.again) + " " + std::to_string(c.anew));
        test_support::style_fixture style;
        style.groove_everywhere(groove_part::hat);
        style.family.open_chance.fill(255);
        style.table.open_again = c.again;
        style.table.open_anew = c.anew;
        test_support::set_track(100, 1, 1, 2, kSixteenths);
        Density_Bass = Density_Snare = Density_Hats = 50;
        Density_Toms = 0;  // no fills
        const styled_lines l = lines_of(test_support::styled_plan(style.table, kSixteenths, true, true), 5);
        const pattern& line = l.of(voice::hihat).strikes;
        for (std::size_t m = 0; m < 4; ++m) {
            const auto open = std::count(line.begin() + static_cast<long>(m * 16), line.begin() + static_cast<long>(m * 16 + 16), kOpenStrike);
            const auto played = std::count_if(line.begin() + static_cast<long>(m * 16), line.begin() + static_cast<long>(m * 16 + 16),
                                              [](char x) { return x != kRest; });
            ASSERT_GT(played, 4);
            const char seen = open == played ? 'O' : open == 0 ? 'x' : '-';
            EXPECT_EQ(seen, c.measures[m]) << "measure " << m << ": " << open << " open of " << played;
        }
    }
}

TEST(Styles, AGroovesMeasuresFollowOnAtThePersistenceAndItsVariationsRecurAtTheRecurrenceAtTheirOwnChance)
{
    // A kick at one chance on every sixteenth. Following on from a measure before, each place correlates
    // with it by the persistence; two variations of one groove measure correlate by the recurrence;
    // over many, each place strikes at its chance either way.
    const struct {
        std::uint8_t chance, persistence, recurrence;
    } cases[] = {{128, 0, 0}, {128, 128, 64}, {64, 230, 191}, {191, 77, 128}, {128, 255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chance) + " " + std::to_string(c.persistence) + " " + std::to_string(c.recurrence));
        test_support::style_fixture style;
        const std::size_t kick = test_support::at(groove_part::kick);
        style.family.chance[kick].fill(c.chance);
        // The median measure strikes as often as the chance gives: the density plays the chance itself.
        style.family.count_percentiles[static_cast<std::size_t>(density_voice::kick)].fill(16.0f * c.chance / 255.0f);
        style.table.persistence[kick].fill(c.persistence);
        style.table.recurrence[kick].fill(c.recurrence);
        const groove_generator g(style.table, kSixteenths, {50, 0, 0, 0});
        const double chance = g.chance(groove_part::kick, 0);
        ASSERT_NEAR(chance, c.chance / 255.0, 0.01);
        const groove_draw draw = draws_from(17);
        struct tally {
            double struck = 0, both = 0, pairs = 0;
            void add(std::uint64_t a, std::uint64_t b)
            {
                struck += std::popcount(b);
                both += std::popcount(a & b);
                pairs += 16;
            }
            double chance() const { return struck / pairs; }
            double correlation() const
            {
                const double p = chance();
                return (both / pairs - p * p) / (p * (1 - p));
            }
        } following, variations;
        std::uint64_t last = g.draw_part(groove_part::kick, draw);
        for (int m = 0; m < 4000; ++m) {
            const std::uint64_t next = g.draw_part(groove_part::kick, draw, last);
            following.add(last, next);
            last = next;
            variations.add(g.vary_part(groove_part::kick, draw, last), g.vary_part(groove_part::kick, draw, last));
        }
        EXPECT_NEAR(following.chance(), chance, 0.015);
        EXPECT_NEAR(variations.chance(), chance, 0.015);
        if (c.persistence == 255) {
            EXPECT_EQ(following.both, following.struck) << "a measure held whole";
            EXPECT_EQ(variations.both, variations.struck) << "every variation the groove's own";
            continue;
        }
        EXPECT_NEAR(following.correlation(), c.persistence / 255.0, 0.03);
        EXPECT_NEAR(variations.correlation(), c.recurrence / 255.0, 0.03);
    }
}

TEST(Styles, ATracksGrooveStrikesAsOftenAsItsDensitiesAsk)
{
    // Every measure played varies the track's own groove, so that groove's measure strikes near each
    // part's expected strikes, whichever its draws: in rock's families at densities 20, 50 and 80.
    const style_table& rock = *parse_style("rock")->table;
    for (int f = 0; f < rock.family_count; ++f) {
        for (const int d : {20, 50, 80}) {
            const groove_generator g = in_family(rock, {d, d, d, d}, f);
            const groove_draw draw = draws_from(static_cast<unsigned>(f * 100 + d));
            for (const groove_part part : {groove_part::kick, groove_part::snare, groove_part::hat}) {
                double expected = 0;
                for (int s = 0; s < 16; ++s) expected += g.chance(part, s);
                int far = 0;
                for (int t = 0; t < 50; ++t) {
                    const groove_measure home = g.next_home(nullptr, draw, &draw);
                    far += std::abs(std::popcount(home[test_support::at(part)]) - expected) > std::max(1.0, 0.2 * expected);
                }
                EXPECT_LE(far, 5) << "family " << f << " density " << d << " part " << test_support::at(part);
            }
        }
    }
}

TEST(Styles, APartPlaysItsLastMeasureAgainAsOftenAsTheStyleKeepsIt)
{
    // A kick at half the sixteenths, its variations as likely to match the measure before as any
    // two measures: kept with the style's share, it is its last measure's again in that share.
    for (const float keep : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(keep);
        test_support::style_fixture style;
        const std::size_t kick = test_support::at(groove_part::kick);
        style.family.chance[kick].fill(128);
        style.family.count_percentiles[static_cast<std::size_t>(density_voice::kick)].fill(8.0f);
        style.table.keep[kick] = keep;
        const groove_generator g(style.table, kSixteenths, {50, 0, 0, 0});
        const groove_draw draw = draws_from(5);
        const groove_measure home = g.next_home(nullptr, draw, nullptr);
        groove_measure last = g.next_measure(&home, nullptr, draw, nullptr);
        int again = 0;
        for (int m = 0; m < 2000; ++m) {
            const groove_measure next = g.next_measure(&home, &last, draw, nullptr);
            again += next[kick] == last[kick];
            last = next;
        }
        EXPECT_NEAR(again / 2000.0, keep, 0.03);
    }
}
