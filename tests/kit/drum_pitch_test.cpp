// The drum pitch and the order of a kit's drums: the toms falling from tom 1 to the floor tom
// and the bass drum lowest, warned about by check and from-library where a kit breaks it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sndfile.h>

#include "score/drum_kit.h"
#include "kit_tool/drum_pitch.h"
#include "kit_tool/kit_writer.h"
#include "kit_tool/sample_text_writer.h"
#include "kit_test_support.h"

namespace {

// A strike after 100 frames of silence: a decaying mode at hz, and one at overtone_hz
// overtone_db louder (none where overtone_hz is 0), 0.8 s in all.
std::vector<float> hit_values(double hz, double overtone_hz = 0.0, double overtone_db = 0.0)
{
    std::vector<float> values(35280, 0.0f);
    for (std::size_t n = 100; n < values.size(); ++n) {
        const double t = static_cast<double>(n - 100) / 44100.0;
        double v = std::sin(2.0 * std::numbers::pi * hz * t);
        if (overtone_hz > 0.0) v += std::pow(10.0, overtone_db / 20.0) * std::sin(2.0 * std::numbers::pi * overtone_hz * t);
        values[n] = static_cast<float>(0.3 * std::exp(-4.0 * t) * v);
    }
    return values;
}

sample hit(double hz, double overtone_hz = 0.0, double overtone_db = 0.0)
{
    sample record;
    const std::vector<float> values = hit_values(hz, overtone_hz, overtone_db);
    record.left.assign(values.begin(), values.end());
    record.right = record.left;
    return record;
}

TEST(DrumPitch, IsTheLowestModeWithin6DbOfTheStrongest)
{
    const struct {
        const char* what;
        sample record;
        drum which;
        double expected_hz;
    } cases[] = {
        {"a kick's one mode", hit(55.0), drum::bass, 55.0},
        {"a tom whose overtone rings 3 dB louder", hit(100.0, 160.0, 3.0), drum::tom1, 100.0},
        {"a mode 12 dB under its overtone", hit(100.0, 230.0, 12.0), drum::floor_tom, 230.0},
        {"silence", hit(0.0), drum::tom2, 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(drum_pitch_hz(c.record, c.which), c.expected_hz, 1.0) << c.what;
    EXPECT_EQ(drum_pitch_hz(sample{}, drum::bass), 0.0);
    // A hit cut 0.1 s after its strike has no body to tell.
    sample cut = hit(55.0);
    cut.left.resize(100 + 4410);
    cut.right.resize(100 + 4410);
    EXPECT_EQ(drum_pitch_hz(cut, drum::bass), 0.0);
}

// A hit as some recorded kits hold one: a mode at hz that rings, over a low thump at 44 Hz
// that dies within tens of milliseconds. Seen from 50 ms on, the thump is a broad hump whose
// top lies within 6 dB of the mode's peak but stands only some 6 dB over its own flanks, as
// the rumble under the toms of Debian's rumpf_kit_z01_h2 does.
sample rumbling_hit(double hz)
{
    sample record;
    for (std::size_t n = 0; n < 35280; ++n) {
        const double t = n < 100 ? 0.0 : static_cast<double>(n - 100) / 44100.0;
        const double value = n < 100 ? 0.0
                                     : std::exp(-4.0 * t) * std::sin(2.0 * std::numbers::pi * hz * t) +
                                           110.0 * std::exp(-t / 0.03) * std::sin(2.0 * std::numbers::pi * 44.0 * t);
        record.left.push_back(static_cast<float>(0.003 * value));
    }
    record.right = record.left;
    return record;
}

TEST(DrumPitch, OfATomIsTheModeThatStandsOutOfARoomsRumble)
{
    for (const drum which : {drum::tom1, drum::tom2, drum::floor_tom})
        for (const double hz : {66.0, 76.0, 100.0, 200.0})
            EXPECT_NEAR(drum_pitch_hz(rumbling_hit(hz), which), hz, 1.0) << hz << " Hz, " << drum_name(which);
    // A kick's lowest mode may be as broad as the hump: it keeps the lowest peak within 6 dB.
    EXPECT_NEAR(drum_pitch_hz(rumbling_hit(66.0), drum::bass), 44.0, 1.0);
}

TEST(DrumPitch, NamesTomsThatRiseAndABassDrumAboveAnotherDrum)
{
    // By the drum's enum value: bass drum, tom 1, tom 2, floor tom, snare; each drum's variants
    // from low to high.
    using ranges = std::array<pitch_range, kDrums>;
    const struct {
        ranges pitch;
        std::vector<std::string> says;
    } cases[] = {
        {{{{50, 52}, {185, 185}, {135, 135}, {95, 96}, {180, 181}}}, {}},
        {{{{50, 50}, {120, 120}, {120, 120}, {95, 95}, {180, 180}}}, {}},  // one rack tom for both
        {{{{50, 50}, {120, 120}, {134, 134}, {95, 95}, {180, 180}}}, {}},  // within two semitones
        {{{{50, 50}, {0, 0}, {135, 135}, {95, 95}, {0, 0}}}, {}},          // silent drums say nothing
        {{{{51, 116}, {118, 118}, {98, 98}, {69, 69}, {170, 170}}}, {}},   // a kick stroke below the floor tom
        {{{{52, 52}, {44, 46}, {120, 120}, {90, 90}, {180, 180}}},
         {"the toms do not fall in pitch from tom 1 to the floor tom (tom 1 44 to 46 Hz, tom 2 120 Hz, floor tom 90 Hz)",
          "the bass drum (52 Hz) is not the lowest drum (tom 1 44 to 46 Hz)"}},
        {{{{110, 110}, {185, 185}, {135, 135}, {95, 95}, {180, 180}}},
         {"the bass drum (110 Hz) is not the lowest drum (floor tom 95 Hz)"}},
        {{{{50, 50}, {185, 185}, {135, 135}, {160, 160}, {180, 180}}}, {"the toms do not fall in pitch"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = pitch_order_problems(c.pitch);
        ASSERT_EQ(problems.size(), c.says.size()) << (problems.empty() ? "" : problems[0]);
        for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_EQ(problems[i].rfind(c.says[i], 0), 0u) << problems[i];
    }
    const pitch_range range = range_of({0.0, 120.0, 100.0, 0.0, 110.0});
    EXPECT_EQ(range.low_hz, 100.0);
    EXPECT_EQ(range.high_hz, 120.0);
    EXPECT_EQ(range_of({0.0, 0.0}).high_hz, 0.0);
}

// Each drum's pitch in Hz, by the drum's enum value.
std::array<sample, kKitFiles> kit_of(const std::array<double, kDrums>& hz)
{
    std::array<sample, kKitFiles> kit;
    for (std::size_t k = 0; k < kKitFiles; ++k) {
        kit[k] = hit(hz[static_cast<std::size_t>(kKitLoadOrder[k].which)]);
        kit[k].header = "H";
    }
    return kit;
}

// The 25 drum files alone: a kit without cymbals.
void write_drum_files(const std::filesystem::path& folder, const std::array<sample, kKitFiles>& kit)
{
    std::vector<std::size_t> files(kKitFiles);
    for (std::size_t k = 0; k < kKitFiles; ++k) files[k] = k;
    write_kit_texts(folder, files, [&](std::size_t k) { return sample_file_text(kit[k]); });
}

TEST(DrumPitch, CheckWarnsOfAKitWhoseTomsAreSwappedAndStillCallsItClean)
{
    kit_test::temp_folder folder;
    std::filesystem::create_directories(folder / "good");
    std::filesystem::create_directories(folder / "swapped");
    write_drum_files(folder / "good", kit_of({55, 180, 135, 95, 200}));
    const kit_test::run_result good = kit_test::run_kit_program({"check", (folder / "good").string()});
    EXPECT_EQ(good.exit_status, 0);
    EXPECT_EQ(good.err, "");

    write_drum_files(folder / "swapped", kit_of({55, 95, 135, 180, 200}));
    const kit_test::run_result swapped = kit_test::run_kit_program({"check", (folder / "swapped").string()});
    EXPECT_EQ(swapped.exit_status, 0) << swapped.err;
    EXPECT_NE(swapped.out.find("is complete and clean"), std::string::npos) << swapped.out;
    EXPECT_EQ(swapped.err, "drumdice-kit: warning: the kit in '" + (folder / "swapped").string() +
                               "': the toms do not fall in pitch from tom 1 to the floor tom (tom 1 95 Hz, tom 2 "
                               "135 Hz, floor tom 180 Hz): drumdice plays tom 1 as the high tom; check that the toms "
                               "are not swapped.\n");
}

TEST(DrumPitch, CheckWarnsOfAKitOverARumbleWhoseTomNamesRunAgainstTheirPitch)
{
    // As Debian's rumpf_kit_z01_h2 (hydrogen-drumkits): its high tom sounds at 66 Hz, its middle
    // tom at 76, its low tom at 100, each over a rumble at 28 to 48 Hz; its kick at 52 Hz.
    kit_test::temp_folder folder;
    const std::array<double, kDrums> hz = {52, 66, 76, 100, 200};
    std::array<sample, kKitFiles> kit;
    for (std::size_t k = 0; k < kKitFiles; ++k) {
        kit[k] = rumbling_hit(hz[static_cast<std::size_t>(kKitLoadOrder[k].which)]);
        kit[k].header = "H";
    }
    write_drum_files(folder.path(), kit);
    const kit_test::run_result r = kit_test::run_kit_program({"check", folder.path().string()});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "drumdice-kit: warning: the kit in '" + folder.path().string() +
                         "': the toms do not fall in pitch from tom 1 to the floor tom (tom 1 66 Hz, tom 2 76 Hz, "
                         "floor tom 100 Hz): drumdice plays tom 1 as the high tom; check that the toms are not "
                         "swapped.\n");
}

TEST(DrumPitch, FromLibraryWarnsOfALibraryWhoseHighTomIsBelowTheKick)
{
    kit_test::temp_folder folder;
    const struct {
        int key;
        double hz;
    } drums[] = {{36, 60}, {38, 200}, {50, 49}, {47, 135}, {43, 95}};
    std::string sfz;
    for (const auto& d : drums) {
        const std::string file = std::to_string(d.key) + ".wav";
        kit_test::write_audio_file(folder / file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, hit_values(d.hz));
        sfz += "<region> key=" + std::to_string(d.key) + " sample=" + file + "\n";
    }
    kit_test::write_file(folder / "kit.sfz", sfz);
    const kit_test::run_result r =
        kit_test::run_kit_program({"from-library", (folder / "kit").string(), (folder / "kit.sfz").string()});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    const std::string prefix = "drumdice-kit: warning: '" + (folder / "kit.sfz").string() + "': ";
    EXPECT_NE(r.err.find(prefix + "the toms do not fall in pitch from tom 1 to the floor tom (tom 1 49 Hz"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(prefix + "the bass drum (60 Hz) is not the lowest drum (tom 1 49 Hz)"), std::string::npos)
        << r.err;
}

}  // namespace
