// Kits from SoundFonts: the preset choice, a preset's keys and velocity layers as drums, and
// whole kits played from Debian's small General MIDI font (timgm6mb-soundfont, installed by
// the test setup; the tests that need it are skipped without it), or refused when the font
// is cut short or damaged.
#include <gtest/gtest.h>

#include <sstream>

#include <cmath>

#include "score/drum_kit.h"
#include "audio/kit_problems.h"
#include "audio/sample_file.h"
#include "kit_tool/library/drum_matching.h"
#include "kit_tool/library/soundfont_library.h"
#include "kit_tool/library/soundfont_reader.h"
#include "kit_test_support.h"
#include "tiny_soundfont.h"

namespace {

// Follows a SoundFont from its bytes to a finished drum kit, one stage at a time. The preset tests
// build a soundfont_hydra by hand and give it to choose_preset or preset_drums; the reader tests
// change a tiny_soundfont and parse its bytes from memory. The SoundFontKit tests run the
// from-library command on a font file and judge it by its exit status, its printed text and the
// kit folder it leaves or does not leave. Tests that need an installed font check for it first and
// skip before they create a folder.
const std::filesystem::path kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in a
// test's body. Inside a helper function it would end the helper alone, and the test would go on
// without the font.
#define REQUIRE_SMALL_FONT()                                                                     \
    if (!std::filesystem::exists(kSmallFont))                                                    \
    GTEST_SKIP() << kSmallFont << " is not installed (bash scripts/setup.sh --test installs it)"

soundfont_preset preset_of(const std::string& name, int bank, int program, std::vector<soundfont_zone> zones = {})
{
    soundfont_preset p;
    p.name = name;
    p.bank = bank;
    p.program = program;
    p.zones = std::move(zones);
    return p;
}

// Gives the label of the chosen preset or, on a refusal, the error text, so that a test can
// compare either outcome as one string. An exception other than kit_error passes through and fails
// the test.
std::string chosen(const soundfont_hydra& font, const std::string& wanted)
{
    try {
        return preset_label(choose_preset(font, wanted, "kits/font.sf2"));
    } catch (const kit_error& e) {
        return e.what();
    }
}

TEST(SoundFontPresets, TheNamedPresetElseTheOnlyOneElseTheStandardKitElseAList)
{
    soundfont_hydra gm;
    gm.presets = {preset_of("Piano", 0, 0), preset_of("Room", 128, 8), preset_of("Standard", 128, 0)};
    // With three presets the rule for an only preset cannot apply, so an empty wish falls to
    // 128:0, although it stands last in the list. The wishes below match a name whatever its case,
    // or a bank:program pair.
    EXPECT_EQ(chosen(gm, ""), "128:0 'Standard'");
    EXPECT_EQ(chosen(gm, "room"), "128:8 'Room'");
    EXPECT_EQ(chosen(gm, "128:8"), "128:8 'Room'");
    EXPECT_EQ(chosen(gm, "0:0"), "0:0 'Piano'");
    const std::string missing = chosen(gm, "Jazz");
    EXPECT_NE(missing.find("'kits/font.sf2' has no preset 'Jazz'; name one with --preset NAME"), std::string::npos)
        << missing;
    // The drum kits first.
    EXPECT_NE(missing.find("\n  128:0 'Standard'\n  128:8 'Room'\n  0:0 'Piano'"), std::string::npos) << missing;

    soundfont_hydra one;
    one.presets = {preset_of("Black Pearl", 0, 0)};
    EXPECT_EQ(chosen(one, ""), "0:0 'Black Pearl'");

    soundfont_hydra no_standard;
    // Two presets, neither of them 128:0, leave no rule that could pick one, so the answer is the
    // list of both.
    no_standard.presets = {preset_of("Kit A", 0, 0), preset_of("Kit B", 0, 1)};
    const std::string list = chosen(no_standard, "");
    EXPECT_NE(list.find("has 2 presets and no General MIDI standard kit"), std::string::npos) << list;
    EXPECT_NE(list.find("\n  0:0 'Kit A'\n  0:1 'Kit B'"), std::string::npos) << list;

    // A font of many presets lists the first 40 and counts the rest.
    soundfont_hydra many;
    // Dividing by 128 gives each preset its own bank and program: P39 is 0:39 and P999 is 7:103.
    // After the 40 listed presets, P0 to P39, 960 of the 1000 remain to be counted.
    for (int p = 0; p < 1000; ++p) many.presets.push_back(preset_of("P" + std::to_string(p), p / 128, p % 128));
    const std::string capped = chosen(many, "Jazz");
    EXPECT_NE(capped.find("\n  0:0 'P0'\n"), std::string::npos) << capped;
    EXPECT_NE(capped.find("\n  0:39 'P39'\n  and 960 more"), std::string::npos) << capped;
    EXPECT_EQ(capped.find("'P40'"), std::string::npos) << capped;
}

TEST(SoundFontPresets, AKeysZonesMakeItsVelocityLayersAndAStereoPairStaysOneLayer)
{
    soundfont_hydra font;
    // The last number of each instrument zone below is an index into this list, so the order of
    // the names matters. The four numbers before it are the lowest and highest key and the lowest
    // and highest velocity.
    font.sample_names = {"Kick soft", "Kick hard L", "Kick hard R", "Snare", "Tom"};
    soundfont_instrument kit;
    kit.name = "Kit";
    kit.zones = {
        {36, 36, 0, 63, 0},     // soft kick: velocities 1 to 63 (0 is no note)
        {36, 36, 64, 127, 1},   // hard kick, left
        {36, 36, 64, 127, 2},   // hard kick, right
        {38, 38, 0, 127, 3},    // one snare
        {45, 50, 0, 127, 4},    // one tom sample over six keys
    };
    font.instruments = {kit};
    // The preset zone plays the kit up to velocity 100 only, and not above key 48.
    const soundfont_preset preset = preset_of("Drums", 128, 0, {{0, 48, 0, 100, 0}});
    // A note sounds only where the preset zone and an instrument zone overlap. The hard kick's
    // velocities 64 to 127 meet 0 to 100 and leave 64 to 100; the tom's keys 45 to 50 meet 0 to 48
    // and leave 45 to 48, four instruments beside the kick and the snare.
    const sample_library library = preset_drums(font, preset, "kits/font.sf2");
    ASSERT_EQ(library.format, library_format::soundfont);
    ASSERT_EQ(library.instruments.size(), 6u);  // 36, 38, 45 to 48

    const library_instrument& kick = library.instruments[0];
    EXPECT_EQ(kick.key, 36);
    // Three zones make two layers: the left and right kicks share their keys and velocities, so
    // they are joined into one sample entry that names both.
    ASSERT_EQ(kick.samples.size(), 2u);
    EXPECT_EQ(kick.samples[0].file, "Kick soft");
    EXPECT_NEAR(kick.samples[0].low_velocity * 127.0, 1.0, 1e-9);
    EXPECT_NEAR(kick.samples[0].high_velocity * 127.0, 63.0, 1e-9);
    EXPECT_EQ(kick.samples[1].file, "Kick hard L, Kick hard R");
    EXPECT_NEAR(kick.samples[1].low_velocity * 127.0, 64.0, 1e-9);
    EXPECT_NEAR(kick.samples[1].high_velocity * 127.0, 100.0, 1e-9);
    // The name joins the instrument's own name with the samples of the harder layer; the soft kick
    // does not appear in it.
    EXPECT_EQ(kick.name, "Kit: Kick hard L, Kick hard R");

    EXPECT_EQ(library.instruments[1].samples.size(), 1u);
    EXPECT_EQ(library.instruments.back().key, 48);
}

using kit_test::tiny_soundfont;

// Returns the reader's error text, or "(accepted)" when the font is read without a kit_error, so a
// test can also require that a font passes.
std::string parse_refusal(const tiny_soundfont& font)
{
    return kit_test::kit_error_message(
        [&] { parse_soundfont(kit_test::memory_soundfont(font.bytes()), "kits/font.sf2"); });
}

TEST(SoundFontReader, ReadsOnWhereAnOddSizedListLacksItsPadByteAsThePlayerDoes)
{
    // Debian's MuseScore_General_Lite.sf3 has an 'sdta' list of odd size and no pad byte after it.
    for (const auto data : {tiny_soundfont::sample_data::even, tiny_soundfont::sample_data::odd_padded,
                            tiny_soundfont::sample_data::odd_unpadded}) {
        // RIFF keeps chunks on even offsets by adding a byte after an odd-sized one. A reader that
        // skipped that byte without looking would start the next list one byte late in the
        // unpadded font, so all three layouts must give the same preset, zone and sample.
        tiny_soundfont tiny;
        tiny.major_version = 3;  // SF3's compressed sample data may be of any length
        tiny.data = data;
        const soundfont_hydra font = parse_soundfont(kit_test::memory_soundfont(tiny.bytes()), "kits/font.sf2");
        ASSERT_EQ(font.presets.size(), 1u) << static_cast<int>(data);
        EXPECT_EQ(preset_label(font.presets[0]), "128:0 'Standard'");
        ASSERT_EQ(font.instruments.size(), 1u);
        EXPECT_EQ(font.instruments[0].zones.size(), 1u);
        EXPECT_EQ(font.sample_names, std::vector<std::string>{"Tone"});
    }
}

TEST(SoundFontReader, RefusesAZoneOrZoneListPointingAtAClosingRecord)
{
    // The font's tables end in a closing record that is stored like the others but describes
    // nothing. With one real instrument at index 0, index 1 is that record: inside the table, yet
    // no instrument, so it has to be refused. The zone lists go wrong differently: a preset's
    // zones end where the next record's begin, so a closing index of 2 claims two zones where
    // there is one.
    const struct {
        const char* damage;
        void (*change)(tiny_soundfont&);
        const char* says;
    } cases[] = {
        {"a preset zone's instrument", [](tiny_soundfont& f) { f.preset_instrument = 1; },
         "the preset 'Standard' has a zone pointing at instrument 1 of 1"},
        {"an instrument zone's sample", [](tiny_soundfont& f) { f.zones[0].sample = 1; },
         "the instrument 'Kit' has a zone pointing at sample 1 of 1"},
        {"the presets' zone list", [](tiny_soundfont& f) { f.closing_preset_bag = 2; },
         "the preset 'Standard' points at zones 0 to 2 of 1"},
        {"the instruments' zone list", [](tiny_soundfont& f) { f.closing_instrument_bag = 2; },
         "the instrument 'Kit' points at zones 0 to 2 of 1"},
    };
    for (const auto& c : cases) {
        // A fresh font for each case, so that one change cannot hide behind an earlier one.
        tiny_soundfont font;
        c.change(font);
        const std::string message = parse_refusal(font);
        EXPECT_NE(message.find("'kits/font.sf2' is a damaged SoundFont: " + std::string(c.says)), std::string::npos)
            << c.damage << ": " << message;
    }
}

TEST(SoundFontReader, RefusesCountsFarAboveAnyRealFontNamingTheCount)
{
    // The extra records are added to the one the tiny font already has: 16383 more make 16384
    // presets, which are read, and 16384 more make 16385, which are refused. Samples turn at 65536
    // in the same way. For zones, resize sets the full number, so 65537 is the count itself.
    const struct {
        void (*change)(tiny_soundfont&);
        const char* says;  // empty: read
    } cases[] = {
        {[](tiny_soundfont& f) { f.extra_presets = 16383; }, ""},
        {[](tiny_soundfont& f) { f.extra_presets = 16384; }, "it holds 16385 presets, more than any real font"},
        {[](tiny_soundfont& f) { f.extra_instruments = 16383; }, ""},
        {[](tiny_soundfont& f) { f.extra_instruments = 16384; }, "it holds 16385 instruments"},
        {[](tiny_soundfont& f) { f.extra_samples = 65535; }, ""},
        {[](tiny_soundfont& f) { f.extra_samples = 65536; }, "it holds 65537 samples"},
        {[](tiny_soundfont& f) { f.zones.resize(65537); }, "it holds 65537 instrument zones"},
    };
    for (const auto& c : cases) {
        tiny_soundfont font;
        c.change(font);
        const std::string message = parse_refusal(font);
        // An empty text is found in any message, so searching for it would prove nothing; an
        // accepted font needs the exact comparison.
        if (*c.says == '\0')
            EXPECT_EQ(message, "(accepted)");
        else
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// The dry run of the tiny font on disk, key 36 playing every drum.
kit_test::run_result dry_run(const tiny_soundfont& font, const std::filesystem::path& folder)
{
    // The font stays in the folder as tiny.sf2 after the run, replacing one from an earlier call.
    // ADryRunPlaysNoNote relies on this and runs the command on the same file again.
    const std::filesystem::path file = folder / "tiny.sf2";
    kit_test::write_file(file, font.bytes());
    return kit_test::run_kit_program({"from-library", (folder / "kit").string(), file.string(), "--kick", "36",
                                      "--snare", "36", "--tom1", "36", "--tom2", "36", "--floor", "36", "--dry-run"});
}

TEST(SoundFontKit, PlaysFiveUpperLayersAtTheirTopsAndFewerAtFiveSpreadVelocities)
{
    kit_test::temp_folder folder;
    const struct {
        std::vector<std::pair<int, int>> layers;
        // The spread velocities run from 64 to 127 in steps of 63 / 4 = 15.75, rounded: 79.75
        // gives 80, 95.5 gives 96 and 111.25 gives 111. In the four-layer case 64 and 80 both fall
        // in the layer 64 to 80, and the other three layers get one velocity each. Five upper
        // layers are played at their own top velocities instead.
        std::vector<int> played_at;
    } cases[] = {
        // Exactly five layers in the upper half, and a soft one below.
        {{{1, 40}, {64, 76}, {77, 89}, {90, 102}, {103, 115}, {116, 127}}, {76, 89, 102, 115, 127}},
        // Four: five velocities spread over the upper half, each in the layer holding it.
        {{{1, 63}, {64, 80}, {81, 100}, {101, 120}, {121, 127}}, {64, 80, 96, 111, 127}},
        {{{0, 127}}, {64, 80, 96, 111, 127}},
    };
    for (const auto& c : cases) {
        tiny_soundfont font;
        // The font's own zones must go first, or they would add a layer to those of the case.
        font.zones.clear();
        for (const auto& [low, high] : c.layers) font.zones.push_back({36, 36, low, high, 0});
        const kit_test::run_result r = dry_run(font, folder.path());
        ASSERT_EQ(r.exit_status, 0) << r.err;
        // All five drums play key 36 and so print the same velocities. Cutting out the bass drum's
        // part keeps a missing line from being found under another drum.
        const std::string kick = r.out.substr(r.out.find("bass drum:"), r.out.find("snare:") - r.out.find("bass drum:"));
        std::size_t at = 0;
        for (const int velocity : c.played_at) {
            // Searching on from the last match also checks the order of the lines. Once one is
            // missing, at stays npos and the remaining velocities fail as well.
            at = kick.find(", played at " + std::to_string(velocity) + ")\n", at);
            EXPECT_NE(at, std::string::npos) << velocity << "\n" << kick;
        }
    }
}

TEST(SoundFontKit, AnOddSizedSampleChunkIsNamedAsTheFontsDamageNotAnInstruments)
{
    tiny_soundfont font;
    // The font keeps its default version here, unlike in the reader's test of odd sizes, which
    // sets version 3. Its sound is therefore plain 16-bit values of two bytes each, and an odd
    // byte count cannot be right.
    font.data = tiny_soundfont::sample_data::odd_padded;
    kit_test::temp_folder folder;
    const std::filesystem::path file = folder / "odd.sf2";
    kit_test::write_file(file, font.bytes());
    const kit_test::run_result r = kit_test::run_kit_program(
        {"from-library", (folder / "kit").string(), file.string(), "--kick", "36", "--snare", "36", "--tom1", "36",
         "--tom2", "36", "--floor", "36"});
    EXPECT_EQ(r.exit_status, 1);
    // The whole error output is compared, so the damage must be told once, although five drums use
    // the font, and nothing may be said about a single drum.
    EXPECT_EQ(r.err, "drumdice-kit: '" + file.string() +
                         "' is a damaged SoundFont: its sample data ('smpl') holds an odd number of bytes (8913), "
                         "not whole 16-bit values; get the font again or repair it in a SoundFont editor.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "kit"));
}

TEST(SoundFontKit, ASoundFontIsKnownByItsFirstBytesWhateverItsName)
{
    kit_test::temp_folder folder;
    // The file has no extension, so neither .sf2 nor .sf3 can give its kind away.
    const std::filesystem::path font = folder / "Drums";
    kit_test::write_file(font, tiny_soundfont{}.bytes());
    const kit_test::run_result read = kit_test::run_kit_program(
        {"from-library", (folder / "kit").string(), font.string(), "--kick", "36", "--snare", "36", "--tom1", "36",
         "--tom2", "36", "--floor", "36", "--dry-run"});
    EXPECT_EQ(read.exit_status, 0) << read.err;
    EXPECT_NE(read.out.find("preset 128:0 'Standard'"), std::string::npos) << read.out;

    // Any other file of no known kind is refused with every kind named.
    const std::filesystem::path text = folder / "notes";
    kit_test::write_file(text, "not a library\n");
    const kit_test::run_result refused =
        kit_test::run_kit_program({"from-library", (folder / "kit").string(), text.string()});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_NE(refused.err.find("is neither a drumkit folder, a drumkit.xml, an .sfz file nor a SoundFont (.sf2 or .sf3)"),
              std::string::npos)
        << refused.err;
}

TEST(SoundFontKit, ADryRunPlaysNoNote)
{
    // Samples marked Ogg-compressed that are not: playing a note fails, the dry run does not.
    tiny_soundfont font;
    font.major_version = 3;
    font.sample_type = 0x11;
    kit_test::temp_folder folder;
    // The dry run has to come first, as it also writes the font that the real run below reads. It
    // still prints the velocity a file would be played at, so the mapping is worked out without
    // sounding a note.
    const kit_test::run_result dry = dry_run(font, folder.path());
    EXPECT_EQ(dry.exit_status, 0) << dry.err;
    EXPECT_NE(dry.out.find("V_23_kick_big_amb.txt  Tone  (velocity 1-127, played at 64)"), std::string::npos) << dry.out;
    const kit_test::run_result played = kit_test::run_kit_program(
        {"from-library", (folder / "kit").string(), (folder / "tiny.sf2").string(), "--kick", "36", "--snare", "36",
         "--tom1", "36", "--tom2", "36", "--floor", "36"});
    EXPECT_EQ(played.exit_status, 1);
    EXPECT_NE(played.err.find("is not the Ogg Vorbis sound it claims to be"), std::string::npos) << played.err;
}

using kit_test::channel_peak;
using kit_test::load;

TEST(SoundFontKit, PlaysTheStandardKitOfTheSmallFontIntoALevelledStereoKit)
{
    REQUIRE_SMALL_FONT();
    kit_test::temp_folder folder;
    const kit_test::run_result r = kit_test::run_kit_program({"from-library", (folder / "kit").string(), kSmallFont.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Only the crash and the ride ring on past the kit's 5 s.
    std::istringstream said(r.err);
    // Accepts an empty error output, but any line in it must be the warning about a long tail, and
    // for key 49 or 51. A complaint about a drum, or of another kind, fails the test.
    for (std::string line; std::getline(said, line);)
        EXPECT_TRUE(line.find("still sounds after 5 s") != std::string::npos &&
                    (line.find("key 49 of") != std::string::npos || line.find("key 51 of") != std::string::npos))
            << line;
    EXPECT_NE(r.out.find("preset 128:0 'Standard'"), std::string::npos) << r.out;
    // General MIDI's keys; its hi-hats on 42, 44 and 46 and its cymbals never play a drum.
    for (const char* line : {"bass drum: 'key 35 (", "snare: 'key 38 (", "tom 1: 'key 50 (", "tom 2: 'key 47 (",
                             "floor tom: 'key 43 ("})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Its hats, crash and ride on theirs.
    for (const char* line : {"closed hi-hat: 'key 42 (", "open hi-hat: 'key 46 (", "crash: 'key 49 (", "ride: 'key 51 (",
                             "pedal hi-hat: 'key 44 ("})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The font has one layer a key: five velocities over the upper half.
    EXPECT_NE(r.out.find("(velocity 1-127, played at 64)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(velocity 1-127, played at 127)\n"), std::string::npos) << r.out;

    for (const drum which : {drum::bass, drum::snare, drum::tom1, drum::tom2, drum::floor_tom}) {
        double loudest = 0.0;
        // Starting from 0 makes the first variant count too: a silent one would not be greater.
        // The comparison is strict, so two variants of equal peak fail as well.
        double previous = 0.0;
        for (int v = 1; v <= kVariantsPerDrum; ++v) {
            const sample hit = load(folder / "kit", which, v);
            const double peak = kit_test::peak(hit);
            // Harder strokes are louder; the hardest peaks at the kit's level.
            EXPECT_GT(peak, previous) << drum_name(which) << " variant " << v;
            previous = peak;
            loudest = std::max(loudest, peak);
            // Stereo, as the font plays it; a drum hit, kept until its tail is 90 dB down.
            EXPECT_GT(channel_peak(hit.left), 0.0);
            EXPECT_GT(channel_peak(hit.right), 0.0);
            // 2205 frames are 50 ms at 44100 Hz, too short for a whole drum hit. The upper bound
            // on the next line shows that the hit ended before the longest length a kit allows.
            EXPECT_GT(hit.left.size(), 2205u) << drum_name(which);
            EXPECT_LT(hit.left.size(), kMaxKitFrames) << drum_name(which);
            // The louder side of the last frame is compared, since one side alone may happen to be
            // near zero there. 90 dB down is a factor of about 0.0000316, or 0.000022 for a peak
            // of 0.7; the 0.99 leaves room for rounding.
            const double last = std::max(std::fabs(hit.left.back()), std::fabs(hit.right.back()));
            EXPECT_GE(last, peak * std::pow(10.0, -90.0 / 20.0) * 0.99) << drum_name(which);
        }
        // The level is checked on the loudest variant, not on each, because bringing every variant
        // to 0.7 would wipe out the difference between soft and hard strokes.
        EXPECT_NEAR(loudest, 0.7, 0.003) << drum_name(which);
    }
    // Each variant is its drum: the kick's energy lies well below the snare's.
    const sample kick = load(folder / "kit", drum::bass, 5);
    const sample snare = load(folder / "kit", drum::snare, 5);
    // Compares the first 8192 frames of the left channels. The factor asks for more than a bare
    // difference: the kick's centroid must lie below a third of the snare's.
    EXPECT_LT(kit_test::spectral_centroid(kick.left, 0, 8192) * 3.0, kit_test::spectral_centroid(snare.left, 0, 8192));

    // The finished kit goes back through the check command, which must find it complete and also
    // report that its cymbals and ride can be used.
    const kit_test::run_result check = kit_test::run_kit_program({"check", (folder / "kit").string()});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_NE(check.out.find("--cymbals: yes.\n--ride: yes.\n"), std::string::npos) << check.out;
}

// The AVL kits put a hi-hat on key 48 and a crash's choke on 50, beside their hats on 42, 44
// and 46, crash on 49 and ride on 51; Debian's avldrums.lv2-soundfont installs them.
TEST(SoundFontKit, TheAvlKitsHatsCrashAndRideComeFromTheirGeneralMidiKeys)
{
    for (const char* name : {"Black_Pearl_4_LV2.sf2", "Red_Zeppelin_4_LV2.sf2"}) {
        const std::filesystem::path font = std::filesystem::path("/usr/share/sounds/sf2") / name;
        // The skip below ends the whole test, not just this round of the loop: if the first font
        // is missing, the second is not tried.
        if (!std::filesystem::exists(font))
            GTEST_SKIP() << font << " is not installed (bash scripts/setup.sh --test installs it)";
        kit_test::temp_folder folder;
        const kit_test::run_result r =
            kit_test::run_kit_program({"from-library", (folder / "kit").string(), font.string(), "--dry-run"});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        for (const char* line : {"closed hi-hat: 'key 42 (", "open hi-hat: 'key 46 (", "crash: 'key 49 (",
                                 "ride: 'key 51 (", "pedal hi-hat: 'key 44 (", "tom 1: 'key 45 (", "snare: 'key 38 ("})
            EXPECT_NE(r.out.find(line), std::string::npos) << name << ": " << line << "\n" << r.out;
        // Complements the lines above: no part of the kit may be reported as absent from the font,
        // including those not listed there.
        EXPECT_EQ(r.out.find("none in the library"), std::string::npos) << r.out;
    }
}

TEST(SoundFontKit, DryRunListsTheSameMappingAndAPresetIsChosenByNameOrNumber)
{
    REQUIRE_SMALL_FONT();
    kit_test::temp_folder folder;
    const std::string kit = (folder / "kit").string();
    const kit_test::run_result dry =
        kit_test::run_kit_program({"from-library", kit, kSmallFont.string(), "--preset", "128:25", "--dry-run"});
    ASSERT_EQ(dry.exit_status, 0) << dry.err;
    EXPECT_NE(dry.out.find("preset 128:25 'TR 808'"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("Dry run: nothing written"), std::string::npos) << dry.out;
    EXPECT_FALSE(std::filesystem::exists(kit));
    // Runs for real into the path the dry run left untouched, and asks for the same preset by name
    // in another case. The --kick option changes the bass drum's lines, which is why the
    // comparison below begins at the snare.
    const kit_test::run_result named =
        kit_test::run_kit_program({"from-library", kit, kSmallFont.string(), "--preset", "tr 808", "--kick", "36"});
    ASSERT_EQ(named.exit_status, 0) << named.err;
    EXPECT_NE(named.out.find("bass drum: 'key 36 ("), std::string::npos) << named.out;
    // The dry run plays no note, so it gives no levels; the mapping is the same.
    EXPECT_EQ(dry.out.find("level"), std::string::npos) << dry.out;
    const auto body = [](const std::string& out) {
        const std::size_t first = out.find("snare:");
        // Both outputs end in a line of their own that is not part of the mapping. Searching back
        // from size() - 2 steps over the final line feed and finds the one before that last line,
        // where the cut is made.
        std::string mapping = out.substr(first, out.rfind('\n', out.size() - 2) - first);
        // Removes each level up to its line's end, keeping the line feed. The last mapping line
        // has lost its line feed in the cut; there find returns npos, the count becomes very
        // large, and erase stops at the end of the string.
        for (std::size_t at; (at = mapping.find(", level ")) != std::string::npos;)
            mapping.erase(at, mapping.find('\n', at) - at);
        return mapping;
    };
    EXPECT_EQ(body(dry.out), body(named.out));
}

TEST(SoundFontKit, RefusesPresetMistakesNamingTheChoices)
{
    REQUIRE_SMALL_FONT();
    kit_test::temp_folder folder;
    const std::string kit = (folder / "kit").string();
    const std::string font = kSmallFont.string();
    // Status 1 stands for a name the font does not hold, status 2 for a command line that lacks a
    // value. The kit path is shared by the cases, so each also has to leave it absent for the
    // next.
    const auto expect_refused = [&](const std::vector<std::string>& args, int status, const std::string& says) {
        const kit_test::run_result r = kit_test::run_kit_program(args);
        EXPECT_EQ(r.exit_status, status) << says << ": " << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(kit)) << says;
    };
    expect_refused({"from-library", kit, font, "--preset", "Marching"}, 1, "has no preset 'Marching'");
    expect_refused({"from-library", kit, font, "--preset"}, 2, "--preset names one preset");
    // The preset is a valid one, so the refusal must come from the later step that looks up the
    // instrument for tom 1.
    expect_refused({"from-library", kit, font, "--preset", "128:0", "--tom1", "c9"}, 1, "has no instrument 'c9'");
    const kit_test::run_result listed =
        kit_test::run_kit_program({"from-library", kit, kSmallFont.string(), "--preset", "Marching"});
    EXPECT_NE(listed.err.find("\n  128:0 'Standard'\n"), std::string::npos) << listed.err;
}

TEST(SoundFontKit, ACutShortOrDamagedFontFailsNamingTheFileAndWritesNothing)
{
    REQUIRE_SMALL_FONT();
    const std::string font = kit_test::read_file(kSmallFont);
    // Marks the list that holds the preset and sample tables. The searches for phdr and shdr below
    // start here, so the same four letters occurring by chance in the sound data before it are not
    // mistaken for a table.
    const std::size_t pdta = font.find("pdta");
    ASSERT_NE(pdta, std::string::npos);
    const struct {
        const char* damage;
        // Several cases contain NUL bytes, so the short literal is given its length and the rest
        // are cut or patched copies of the font. In the oversized chunk, 12 bytes from pdta on are
        // replaced: the list's name stays, and the phdr after it claims 0x7fffffff, or 2147483647,
        // bytes.
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut short", font.substr(0, font.size() / 2), "is cut short"},
        {"cut inside its header", font.substr(0, 10), "too short for any SoundFont"},
        {"no longer a SoundFont", std::string("RIFF\x04\x00\x00\x00WAVE", 12), "is not a SoundFont"},
        {"a chunk size running past the end",
         font.substr(0, pdta + 4) + std::string("phdr\xff\xff\xff\x7f") + font.substr(pdta + 12),
         "runs past the end"},
        {"preset zones pointing past the zone list",
         [&] {
             std::string bad = font;
             // The first preset header's zone index, 20 + 2 + 2 bytes into its record.
             const std::size_t phdr = bad.find("phdr", pdta);
             // The first 8 bytes are the chunk's name and size, and the record follows. Setting
             // both bytes of the index makes it 65535, far past the zones the font has.
             bad[phdr + 8 + 24] = '\xff';
             bad[phdr + 8 + 25] = '\xff';
             return bad;
         }(),
         "points at zones"},
        {"samples marked Ogg-compressed that are not",
         [&] {
             std::string bad = font;
             // The low byte of the major version comes right after the chunk's name and size, so
             // this turns the font into version 3, where samples may be compressed.
             bad[bad.find("ifil") + 8] = '\x03';
             const std::size_t shdr = bad.find("shdr", pdta);
             // Puts the chunk size together from its low three bytes, lowest first, and divides by
             // the 46 bytes of a sample record. Without the casts, a byte of 0x80 or more could
             // count as negative and spoil the sum.
             const std::size_t records = (static_cast<unsigned char>(bad[shdr + 4]) |
                                          static_cast<unsigned char>(bad[shdr + 5]) << 8 |
                                          static_cast<unsigned char>(bad[shdr + 6]) << 16) / 46;
             // Byte 44 begins the sample type, the last two bytes of a record. The loop stops one
             // short to leave the closing record alone: a size of 92 bytes would mean two records,
             // of which one is changed.
             for (std::size_t r = 0; r + 1 < records; ++r) bad[shdr + 8 + r * 46 + 44] = '\x11';
             return bad;
         }(),
         "is not the Ogg Vorbis sound it claims to be"},
    };
    for (const auto& c : cases) {
        kit_test::temp_folder folder;
        // The blank in the name checks that the message quotes the path whole.
        const std::filesystem::path damaged = folder / "damaged font.sf2";
        kit_test::write_file(damaged, c.bytes);
        const kit_test::run_result r =
            kit_test::run_kit_program({"from-library", (folder / "kit").string(), damaged.string()});
        EXPECT_EQ(r.exit_status, 1) << c.damage;
        // The damage has to be found before a line of the mapping is printed, even in the last
        // case, where the fault shows only in the sound itself.
        EXPECT_EQ(r.out, "") << c.damage;
        EXPECT_NE(r.err.find("'" + damaged.string() + "'"), std::string::npos) << c.damage << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.damage << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "kit")) << c.damage;
    }
}

}  // namespace
