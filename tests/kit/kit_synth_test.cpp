// The synthesised default kit: deterministic, read back exactly by drumdice's loader, and
// sounding like five drums and five cymbals that are tuned, placed and struck as the kit
// promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "score/drum_kit.h"
#include "audio/kit_problems.h"
#include "audio/sample_file.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/sound_report.h"
#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/kit_synth.h"
#include "kit_tool/kit_writer.h"
#include "kit_test_support.h"

namespace {

constexpr int kRate = 44100;

bool same_bits(const channel& a, const channel& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Indices into the load order of one drum's five variants, variant 1 first.
std::vector<std::size_t> variants_of(drum which)
{
    std::vector<std::size_t> indices;
    for (std::size_t k = 0; k < kAllKitFiles; ++k)
        if (kit_file_entry(k).which == which) indices.push_back(k);
    return indices;
}

const channel& louder_channel(const sample& record)
{
    double left = 0.0, right = 0.0;
    for (const float v : record.left) left += static_cast<double>(v) * v;
    for (const float v : record.right) right += static_cast<double>(v) * v;
    return left >= right ? record.left : record.right;
}

class SynthesisedKit : public ::testing::Test {
protected:
    static const std::array<sample, kAllKitFiles>& kit() { return kit_test::synthesised_kit(); }
};

TEST_F(SynthesisedKit, IsTheSameBitForBitEveryTime)
{
    const std::array<sample, kAllKitFiles> again = synthesise_kit();
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        EXPECT_EQ(again[k].header, kit()[k].header) << kit_file_entry(k).file_name;
        EXPECT_TRUE(same_bits(again[k].left, kit()[k].left)) << kit_file_entry(k).file_name;
        EXPECT_TRUE(same_bits(again[k].right, kit()[k].right)) << kit_file_entry(k).file_name;
    }
}

TEST_F(SynthesisedKit, EveryFileLoadsBackThroughDrumdicesLoaderExactlyAndClean)
{
    kit_test::temp_folder folder;
    write_kit(folder.path(), kit());
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        const char* name = kit_file_entry(k).file_name;
        const std::string text = kit_test::read_file(folder / name);
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.substr(0, text.find('\n')), standard_header(static_cast<int>(kit()[k].left.size()))) << name;
        EXPECT_EQ(text.find('\r'), std::string::npos) << name;
        EXPECT_EQ(text.back(), '\n') << name;

        sample loaded;
        const sample_file_report report = load_sample(loaded, (folder / name).c_str());
        EXPECT_TRUE(sample_file_problems(report, loaded).empty()) << name;
        EXPECT_EQ(report.value_lines, 2 * kit()[k].left.size()) << name;
        EXPECT_TRUE(same_bits(loaded.left, kit()[k].left)) << name;
        EXPECT_TRUE(same_bits(loaded.right, kit()[k].right)) << name;
    }
}

TEST_F(SynthesisedKit, HitsLastAsLongAsTheirDrumAndNeverMoreThanFiveSeconds)
{
    const struct {
        drum which;
        double shortest_seconds, longest_seconds;
    } cases[] = {
        // A kick in a small room is 50 dB down by half a second, as recorded kicks are.
        {drum::bass, 0.4, 1.0}, {drum::snare, 0.2, 0.6},     {drum::tom1, 1.4, 2.5},
        {drum::tom2, 1.4, 2.5}, {drum::floor_tom, 1.5, 2.5},
        // A closed hat is gone but a faint rattle within a tenth of a second, an open one
        // rings for about one; crash and ride ring on for seconds, within the kit's bound.
        {drum::hihat_closed, 0.2, 0.5}, {drum::hihat_open, 1.0, 2.5}, {drum::crash, 3.0, 5.0},
        {drum::ride, 3.0, 5.0},
        // The foot's chick is over within a few tenths.
        {drum::hihat_pedal, 0.1, 0.3},
    };
    std::map<drum, std::size_t> longest;
    for (const auto& c : cases) {
        for (const std::size_t k : variants_of(c.which)) {
            const sample& hit = kit()[k];
            ASSERT_EQ(hit.left.size(), hit.right.size());
            ASSERT_LE(hit.left.size(), kMaxKitFrames);
            const double seconds = static_cast<double>(hit.left.size()) / kRate;
            EXPECT_GE(seconds, c.shortest_seconds) << kit_file_entry(k).file_name;
            EXPECT_LE(seconds, c.longest_seconds) << kit_file_entry(k).file_name;
            longest[c.which] = std::max(longest[c.which], hit.left.size());
        }
    }
    EXPECT_GT(longest[drum::floor_tom], longest[drum::tom2]);
    EXPECT_GT(longest[drum::floor_tom], longest[drum::tom1]);
}

TEST_F(SynthesisedKit, HitsEndWithAShortFadeRightAfterFallingBelowMinusSixtyDecibels)
{
    const std::size_t fade = static_cast<std::size_t>(kFadeSeconds * kRate);
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        const sample& hit = kit()[k];
        const std::size_t n = hit.left.size();
        EXPECT_EQ(hit.left.back(), 0.0f) << kit_file_entry(k).file_name;
        EXPECT_EQ(hit.right.back(), 0.0f) << kit_file_entry(k).file_name;
        for (std::size_t i = n - fade; i < n; ++i) {
            ASSERT_LT(std::fabs(hit.left[i]), kTrimLevel) << kit_file_entry(k).file_name << " frame " << i;
            ASSERT_LT(std::fabs(hit.right[i]), kTrimLevel) << kit_file_entry(k).file_name << " frame " << i;
        }
        const std::size_t last_loud = n - fade - 1;
        EXPECT_GE(std::max(std::fabs(hit.left[last_loud]), std::fabs(hit.right[last_loud])), kTrimLevel)
            << kit_file_entry(k).file_name;
    }
}

TEST_F(SynthesisedKit, PeaksStayAtOrBelowEachDrumsLevel)
{
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        const double p = kit_test::peak(kit()[k]);
        const double loudest = loudest_peak(kit_file_entry(k).which);
        EXPECT_LE(p, loudest * (1.0 + 1e-6)) << kit_file_entry(k).file_name;
        EXPECT_GE(p, loudest * std::pow(10.0, -2.5 / 20.0) * (1.0 - 1e-6)) << kit_file_entry(k).file_name;
        EXPECT_LT(p, 0.7) << kit_file_entry(k).file_name;
    }
}

TEST_F(SynthesisedKit, FiveVariantsOfADrumDifferLikeFiveStrokes)
{
    for (const drum which : {drum::bass, drum::snare, drum::tom1, drum::tom2, drum::floor_tom, drum::hihat_closed,
                             drum::hihat_open, drum::crash, drum::ride, drum::hihat_pedal}) {
        const std::vector<std::size_t> v = variants_of(which);
        for (std::size_t a = 0; a < v.size(); ++a)
            for (std::size_t b = a + 1; b < v.size(); ++b)
                EXPECT_FALSE(same_bits(kit()[v[a]].left, kit()[v[b]].left))
                    << drum_name(which) << " variants " << a + 1 << " and " << b + 1;

        // Level: within 2.5 dB, but not all the same.
        std::vector<double> peaks_db;
        for (const std::size_t k : v) peaks_db.push_back(20.0 * std::log10(kit_test::peak(kit()[k])));
        const auto [low, high] = std::minmax_element(peaks_db.begin(), peaks_db.end());
        EXPECT_LE(*high - *low, 2.5 + 1e-6) << drum_name(which);
        EXPECT_GE(*high - *low, 1.0) << drum_name(which);

        // The hardest stroke sounds brighter than the softest over its first 50 ms.
        const sample& hard = kit()[v[static_cast<std::size_t>(high - peaks_db.begin())]];
        const sample& soft = kit()[v[static_cast<std::size_t>(low - peaks_db.begin())]];
        const std::size_t attack = kRate / 20;
        EXPECT_GT(kit_test::brightness(louder_channel(hard), 0, attack),
                  kit_test::brightness(louder_channel(soft), 0, attack))
            << drum_name(which);
    }
}

TEST_F(SynthesisedKit, NoFileSitsOffZeroByMoreThanTwoThousandthsOfItsPeak)
{
    // Recorded hits measure within 0.2 %; a kick shifted by more pushes the whole mix off
    // zero whenever it plays.
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        EXPECT_LE(kit_test::dc_share(kit()[k].left), 0.002) << kit_file_entry(k).file_name;
        EXPECT_LE(kit_test::dc_share(kit()[k].right), 0.002) << kit_file_entry(k).file_name;
    }
}

TEST_F(SynthesisedKit, SnareIsAsTightAndAsDarkAsRecordedSnares)
{
    // Recorded snares hold 99 % of their energy within 0.08 to 0.1 s, and their spectral
    // centroid over the first 200 ms lies around 1.5 to 1.9 kHz.
    for (const std::size_t k : variants_of(drum::snare)) {
        const channel& values = louder_channel(kit()[k]);
        EXPECT_LE(kit_test::energy_time(values, 0.99), 0.2) << kit_file_entry(k).file_name;
        const double centroid = kit_test::spectral_centroid(values, 0, std::min<std::size_t>(values.size(), kRate / 5));
        EXPECT_GE(centroid, 1500.0) << kit_file_entry(k).file_name;
        EXPECT_LE(centroid, 1900.0) << kit_file_entry(k).file_name;
    }
}

// The lowest mode, measured after the attack, when the pitch drop has settled.
double body_pitch(const sample& hit, double from_seconds, double to_seconds)
{
    return kit_test::strongest_frequency(louder_channel(hit), static_cast<std::size_t>(from_seconds * kRate),
                                         static_cast<std::size_t>(to_seconds * kRate), 30.0, 400.0);
}

TEST_F(SynthesisedKit, DrumsAreTunedKickBelowFloorTomBelowTom2BelowTom1)
{
    // The kick's body is 40 dB down by 0.3 s, where the room's low modes take over: it is
    // heard from the end of its pitch drop (three time constants) to 0.25 s.
    const struct {
        drum which;
        double nominal_hz;
        double from_seconds, to_seconds;
    } drums[] = {{drum::bass, 50.0, 0.08, 0.25},
                 {drum::floor_tom, 95.0, 0.1, 0.4},
                 {drum::tom2, 135.0, 0.1, 0.4},
                 {drum::tom1, 185.0, 0.1, 0.4}};
    double previous_highest = 0.0;
    for (const auto& d : drums) {
        double lowest = 1e9, highest = 0.0;
        for (const std::size_t k : variants_of(d.which)) {
            const double hz = body_pitch(kit()[k], d.from_seconds, d.to_seconds);
            EXPECT_NEAR(hz, d.nominal_hz, 0.08 * d.nominal_hz) << kit_file_entry(k).file_name;
            lowest = std::min(lowest, hz);
            highest = std::max(highest, hz);
        }
        EXPECT_GT(lowest, previous_highest) << drum_name(d.which);
        previous_highest = highest;
    }
}

TEST_F(SynthesisedKit, VariantsOfATomDifferInPitchByNoMoreThanAboutThirtyCents)
{
    for (const drum which : {drum::tom1, drum::tom2, drum::floor_tom}) {
        double lowest = 1e9, highest = 0.0;
        for (const std::size_t k : variants_of(which)) {
            // Late enough for the pitch drop to have settled within a hundredth of a cent.
            const double hz = body_pitch(kit()[k], 0.5, 1.2);
            lowest = std::min(lowest, hz);
            highest = std::max(highest, hz);
        }
        const double spread_cents = 1200.0 * std::log2(highest / lowest);
        EXPECT_LE(spread_cents, 32.0) << drum_name(which);
        EXPECT_GE(spread_cents, 10.0) << drum_name(which);
    }
}

TEST_F(SynthesisedKit, DrumsStandWhereTheAudienceSeesThem)
{
    // Left-minus-right level in dB over the whole hit: positive leans left.
    const struct {
        drum which;
        double low_db, high_db;
    } cases[] = {
        {drum::bass, -1.0, 1.0},       // centre
        {drum::snare, -4.0, -1.0},     // a little right
        {drum::tom1, -12.0, -5.0},     // right
        {drum::tom2, 1.5, 5.0},        // a little left
        {drum::floor_tom, 6.0, 15.0},  // left
        {drum::hihat_closed, -10.0, -4.0},  // right
        {drum::hihat_open, -10.0, -4.0},
        {drum::hihat_pedal, -10.0, -4.0},
        {drum::crash, -7.0, -2.0},  // right of the middle
        {drum::ride, 4.0, 10.0},    // left
    };
    for (const auto& c : cases) {
        for (const std::size_t k : variants_of(c.which)) {
            double left = 0.0, right = 0.0;
            for (const float v : kit()[k].left) left += static_cast<double>(v) * v;
            for (const float v : kit()[k].right) right += static_cast<double>(v) * v;
            const double lean_db = 10.0 * std::log10(left / right);
            EXPECT_GE(lean_db, c.low_db) << kit_file_entry(k).file_name;
            EXPECT_LE(lean_db, c.high_db) << kit_file_entry(k).file_name;
        }
    }
}

}  // namespace
namespace {

// The share of a hit's 500 Hz to 4 kHz energy, from 0.2 to 0.6 s, that its strongest line
// there holds (a bandpass of Q 40): high for a pitched ping, low for a wash.
double strongest_line_share(const channel& values)
{
    const std::size_t begin = kRate / 5, end = kRate * 3 / 5;
    const double hz = kit_test::strongest_frequency(values, begin, end, 500.0, 4000.0);
    std::vector<double> line(values.begin() + static_cast<std::ptrdiff_t>(begin),
                             values.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<double> band = line;
    biquad::bandpass(hz, 40.0, kRate).process(line);
    biquad::highpass(500.0, kFlatQ, kRate).process(band);
    biquad::lowpass(4000.0, kFlatQ, kRate).process(band);
    double line_energy = 0.0, band_energy = 0.0;
    for (const double x : line) line_energy += x * x;
    for (const double x : band) band_energy += x * x;
    return line_energy / band_energy;
}

TEST_F(SynthesisedKit, ClosedHatDiesWithinATenthOfASecondAndOpenHatRingsForAboutOne)
{
    for (const std::size_t k : variants_of(drum::hihat_closed))
        EXPECT_LE(kit_test::energy_time(louder_channel(kit()[k]), 0.99), 0.12) << kit_file_entry(k).file_name;
    for (const std::size_t k : variants_of(drum::hihat_open)) {
        const sound_descriptors sound = describe_sound(kit()[k].left, kit()[k].right, kRate);
        // The 1 kHz to 8 kHz octaves, where an open hat rings.
        for (std::size_t band = 3; band < kReportBandHz.size(); ++band) {
            EXPECT_GE(sound.fall_40db_seconds[band], 0.7) << kit_file_entry(k).file_name << " " << kReportBandHz[band];
            EXPECT_LE(sound.fall_40db_seconds[band], 1.7) << kit_file_entry(k).file_name << " " << kReportBandHz[band];
        }
    }
}

TEST_F(SynthesisedKit, PedalHatIsAShorterDullerChickThanTheClosedHatAndQuieter)
{
    // Each stroke beside the closed hat's of the same variant: it holds its energy sooner,
    // its spectrum sits lower (recorded pedal hats: a centroid far under their closed hats'),
    // and it peaks lower, the foot closing the hats softer than a stick strikes them.
    const std::vector<std::size_t> pedal = variants_of(drum::hihat_pedal);
    const std::vector<std::size_t> closed = variants_of(drum::hihat_closed);
    ASSERT_EQ(pedal.size(), closed.size());
    EXPECT_LT(loudest_peak(drum::hihat_pedal), loudest_peak(drum::hihat_closed));
    for (std::size_t v = 0; v < pedal.size(); ++v) {
        const sample& foot = kit()[pedal[v]];
        const sample& stick = kit()[closed[v]];
        EXPECT_FALSE(same_bits(foot.left, stick.left)) << kit_file_entry(pedal[v]).file_name;
        EXPECT_LT(kit_test::energy_time(louder_channel(foot), 0.99), kit_test::energy_time(louder_channel(stick), 0.99))
            << kit_file_entry(pedal[v]).file_name;
        const sound_descriptors foot_sound = describe_sound(foot.left, foot.right, kRate);
        const sound_descriptors stick_sound = describe_sound(stick.left, stick.right, kRate);
        EXPECT_LT(foot_sound.centroid_hz * 2.0, stick_sound.centroid_hz) << kit_file_entry(pedal[v]).file_name;
        EXPECT_LT(foot_sound.level_db[0], stick_sound.level_db[0]) << kit_file_entry(pedal[v]).file_name;
    }
}

TEST_F(SynthesisedKit, OpenHatIsAsBrightAsRecordedOpenHats)
{
    // The spectral centroid of the power spectrum of both channels' mean over the first
    // 0.3 s: the recorded open hats of the AVL and General MIDI fonts sit at 7 to 9 kHz.
    const auto frames = static_cast<std::size_t>(0.3 * kRate);
    for (const std::size_t k : variants_of(drum::hihat_open)) {
        const sample& hit = kit()[k];
        std::vector<float> mean(frames, 0.0f);
        for (std::size_t i = 0; i < frames && i < hit.left.size() && i < hit.right.size(); ++i)
            mean[i] = 0.5f * (hit.left[i] + hit.right[i]);
        EXPECT_GE(kit_test::spectral_centroid(mean, 0, frames), 4000.0) << kit_file_entry(k).file_name;
    }
}

TEST_F(SynthesisedKit, CrashSwellsBrightAfterTheStickThenFallsOverTwoToFourSeconds)
{
    for (const std::size_t k : variants_of(drum::crash)) {
        const channel& values = louder_channel(kit()[k]);
        // After the stick's tick (5 to 20 ms) against 50 to 100 ms, when the high partials have risen.
        EXPECT_GT(kit_test::brightness(values, kRate / 20, kRate / 10),
                  1.15 * kit_test::brightness(values, kRate / 200, kRate / 50))
            << kit_file_entry(k).file_name;
        const sound_descriptors sound = describe_sound(kit()[k].left, kit()[k].right, kRate);
        for (std::size_t band = 0; band < kReportBandHz.size(); ++band) {
            EXPECT_GE(sound.fall_40db_seconds[band], 1.8) << kit_file_entry(k).file_name << " " << kReportBandHz[band];
            EXPECT_LE(sound.fall_40db_seconds[band], 4.0) << kit_file_entry(k).file_name << " " << kReportBandHz[band];
        }
    }
}

TEST_F(SynthesisedKit, RideRingsAClearPingOverItsWashWhereTheCrashIsAllWash)
{
    for (const std::size_t k : variants_of(drum::ride))
        EXPECT_GE(strongest_line_share(louder_channel(kit()[k])), 0.2) << kit_file_entry(k).file_name;
    for (const std::size_t k : variants_of(drum::crash))
        EXPECT_LE(strongest_line_share(louder_channel(kit()[k])), 0.15) << kit_file_entry(k).file_name;
}

}  // namespace
