// Kits from sample libraries end to end: tiny drumkit folders and SFZ files made here, read
// through the built program, levelled and written, or refused with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "score/drum_kit.h"
#include "audio/sample_file.h"
#include "kit_tool/library/library_kit.h"
#include "kit_test_support.h"

namespace {

// libsndfile takes a container and a sample encoding joined by a bitwise or. The rounding of 16
// bits is about 0.00003, far below the 0.003 the peaks are allowed to be off.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// One audio file of the fixture. Its path is relative to the samples folder and may name a
// subfolder or hold a space, so both library formats are tried with such names.
struct fixture_sample {
    const char* file;
    int channels;
    double amplitude;  // of a 0.05 s sine; a stereo file's right channel is half as loud
};

// Each drum's samples, softest first; the names are what drumkit folders call them.
const struct fixture_drum {
    const char* name;
    // Used by `write_sfz` alone; the drumkit folders carry no keys, so there a drum has to be told
    // by its name.
    int key;
    std::vector<fixture_sample> samples;
} kFixtureDrums[] = {
    {"Kick", 36, {{"kick soft.wav", 1, 0.1}, {"kick hard.wav", 1, 0.4}}},
    {"Snare Rimshot", 37, {{"rim.wav", 1, 0.3}}},
    {"Snare", 38, {{"snare.wav", 2, 0.25}}},
    {"Tom Hi", 50, {{"toms/hi.wav", 1, 0.2}}},
    {"Tom Mid", 47, {{"toms/mid.wav", 1, 0.2}}},
    {"Tom Low", 43, {{"toms/low.wav", 1, 0.2}}},
};

// Puts every drum's files below `folder`, creating it as well, since `create_directories` makes
// the missing parents of "toms". `write_sfz` counts on this: its own folder comes into being as
// the parent of "samples".
void write_fixture_samples(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "toms");
    for (const fixture_drum& d : kFixtureDrums) {
        for (const fixture_sample& s : d.samples) {
            const std::vector<float> mono = kit_test::sine(220.0, 48000, 2400);
            std::vector<float> values;
            for (const float v : mono) {
                // The sine peaks at 0.5, so doubling it makes `amplitude` the peak: 0.5 * 2 * 0.25
                // = 0.25 for the snare. The right channel leaves out the doubling and comes to
                // 0.125. Values are interleaved, left before right in each frame.
                values.push_back(static_cast<float>(v * 2.0 * s.amplitude));
                if (s.channels == 2) values.push_back(static_cast<float>(v * s.amplitude));
            }
            kit_test::write_audio_file(folder / s.file, kWav16, 48000, s.channels, values);
        }
    }
}

// A drumkit folder with its drumkit.xml in the given layout: "layers", "component" (with the
// default namespace) or "prefixed" (a namespace prefix on every element).
std::filesystem::path write_drumkit(const std::filesystem::path& folder, const std::string& layout)
{
    write_fixture_samples(folder);
    // Empty but for the "prefixed" layout. The instrumentComponent element below is written
    // without it, which holds because that element belongs to the "component" layout, where the
    // prefix is empty.
    const std::string p = layout == "prefixed" ? "h2:" : "";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "drumkit_info" +
                      (layout == "prefixed"    ? " xmlns:h2=\"http://www.hydrogen-music.org/drumkit\""
                       : layout == "component" ? " xmlns=\"http://www.hydrogen-music.org/drumkit\""
                                               : "") +
                      "><" + p + "name>Fixture</" + p + "name><" + p + "instrumentList>\n";
    for (const fixture_drum& d : kFixtureDrums) {
        xml += "<" + p + "instrument><" + p + "name>" + d.name + "</" + p + "name>";
        if (layout == "component") xml += "<instrumentComponent>";
        // Splits the velocities from 0 to 1 evenly among the samples: the kick's two get 0 to 0.5
        // and 0.5 to 1, which the report prints as 0.00-0.50 and 0.50-1.00. A drum with one sample
        // covers the whole range.
        const double step = 1.0 / static_cast<double>(d.samples.size());
        for (std::size_t i = 0; i < d.samples.size(); ++i)
            xml += "<" + p + "layer><" + p + "filename>" + d.samples[i].file + "</" + p + "filename><" + p + "min>" +
                   std::to_string(step * static_cast<double>(i)) + "</" + p + "min><" + p + "max>" +
                   std::to_string(step * static_cast<double>(i + 1)) + "</" + p + "max></" + p + "layer>";
        if (layout == "component") xml += "</instrumentComponent>";
        xml += "</" + p + "instrument>\n";
    }
    xml += "</" + p + "instrumentList></" + p + "drumkit_info>\n";
    kit_test::write_file(folder / "drumkit.xml", xml);
    return folder;
}

// Writes the same drums as an SFZ file, told apart by key and not by name, and returns the file,
// where `write_drumkit` returns the folder.
std::filesystem::path write_sfz(const std::filesystem::path& folder)
{
    write_fixture_samples(folder / "samples");
    // The path ends in a separator because the sample names are put straight after it. It is a
    // backslash, as in files written on Windows; the report must show it as "samples/kick
    // hard.wav".
    std::string sfz = "// fixture\n<control> default_path=samples\\\n";
    for (const fixture_drum& d : kFixtureDrums) {
        sfz += "<group> key=" + std::to_string(d.key) + "\n";
        // Two samples give a step of 64: the soft kick gets lovel=0 hivel=64 and the hard one
        // lovel=64 hivel=127. The `min` keeps the last hivel at 127, the highest MIDI velocity,
        // where the sum would come to 128.
        const int step = 128 / static_cast<int>(d.samples.size());
        for (std::size_t i = 0; i < d.samples.size(); ++i)
            sfz += "<region> sample=" + std::string(d.samples[i].file) + " lovel=" + std::to_string(step * i) +
                   " hivel=" + std::to_string(std::min(127, step * static_cast<int>(i + 1))) + " tune=0\n";
    }
    kit_test::write_file(folder / "kit.sfz", sfz);
    return folder / "kit.sfz";
}

using kit_test::channel_peak;
using kit_test::load;

// Checks the kit that both library formats must lead to. A drum has one gain, set by its loudest
// sample: the hard kick's 0.4 becomes 0.7, a gain of 1.75, and the same gain takes the soft one
// from 0.1 to 0.175.
void expect_fixture_kit(const std::filesystem::path& kit, const std::string& context)
{
    // The kick's two layers in turn, the hard one scaled to 0.7 and the soft one a quarter of it.
    const double kick_peaks[] = {0.175, 0.7, 0.175, 0.7, 0.175};
    // Variants count from 1 and the table of peaks from 0. The table has five entries, so it must
    // grow along with `kVariantsPerDrum`.
    for (int v = 1; v <= kVariantsPerDrum; ++v)
        EXPECT_NEAR(kit_test::peak(load(kit, drum::bass, v)), kick_peaks[v - 1], 0.003) << context << " kick " << v;
    // The stereo snare stays stereo, its right channel half the left; mono toms land on both.
    const sample snare = load(kit, drum::snare, 3);
    // The file peaks at 0.25 on the left and 0.125 on the right. One gain of 2.8 serves both
    // channels, giving 0.7 and 0.35; levelling each channel by itself would lose the balance
    // between them.
    EXPECT_NEAR(channel_peak(snare.left), 0.7, 0.003) << context;
    EXPECT_NEAR(channel_peak(snare.right), 0.35, 0.003) << context;
    for (const drum tom : {drum::tom1, drum::tom2, drum::floor_tom}) {
        const sample hit = load(kit, tom, 5);
        EXPECT_EQ(hit.left, hit.right) << context;
        EXPECT_NEAR(kit_test::peak(hit), 0.7, 0.003) << context;
        // 0.05 s at 48 kHz, resampled to 44100 Hz.
        EXPECT_NEAR(static_cast<double>(hit.left.size()), 2205.0, 1.0) << context;
    }
}

// What from-library says of a library that has drums and no hat or cymbal.
std::string no_cymbals_note(const std::filesystem::path& library_file)
{
    // The tests compare this with the program's whole error output, so any further warning makes
    // them fail. The name in it is the file that was read: for a drumkit folder, pass its
    // drumkit.xml and not the folder.
    return "drumdice-kit: note: '" + library_file.string() +
           "' has no closed hi-hat (--hihat-closed), open hi-hat (--hihat-open), crash (--crash), ride (--ride) and "
           "pedal hi-hat (--hihat-pedal) that the kit could tell; the kit is written without, and files of them already in the folder are left "
           "as they are. Name an instrument with the option to use one.\n";
}

TEST(LibraryKit, BuildsTheKitFromADrumkitFolderInEachLayout)
{
    // A new folder for each layout, so that no kit files left by the layout before can stand in
    // for ones this run failed to write.
    for (const std::string layout : {"layers", "component", "prefixed"}) {
        kit_test::temp_folder folder;
        const std::filesystem::path library = write_drumkit(folder / "My Kit", layout);
        const kit_test::run_result r =
            kit_test::run_kit_program({"from-library", (folder / "kit").string(), library.string()});
        ASSERT_EQ(r.exit_status, 0) << layout << r.err;
        EXPECT_EQ(r.err, no_cymbals_note(folder / "My Kit" / "drumkit.xml")) << layout;
        EXPECT_NE(r.out.find("ride: none in the library; no files written\n"), std::string::npos) << r.out;
        expect_fixture_kit(folder / "kit", layout);
        // "Snare Rimshot" comes before "Snare" in the library and holds the same word, so this
        // shows that the plain snare is preferred to the first name that matches.
        EXPECT_NE(r.out.find("snare: 'Snare', 1 sample"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  V_23_kick_big_amb.txt  kick soft.wav  (velocity 0.00-0.50)\n"
                             "  V_24_kick_big_amb.txt  kick hard.wav  (velocity 0.50-1.00)\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("tom 1: 'Tom Hi'"), std::string::npos) << r.out;
        // Bass drum, snare and three toms at five files each make 25. The rimshot is not used, and
        // the drums missing from the library add none.
        EXPECT_NE(r.out.find("Wrote the 25 kit files to '" + (folder / "kit").string() + "'."), std::string::npos);

        // Runs the program once more on what it wrote, so that the kit also has to pass the
        // program's own check.
        const kit_test::run_result check = kit_test::run_kit_program({"check", (folder / "kit").string()});
        EXPECT_EQ(check.exit_status, 0) << check.out;
    }
}

TEST(LibraryKit, BuildsTheKitFromAnSfzFileByGeneralMidiKeysAndNamesInstrumentsOnRequest)
{
    kit_test::temp_folder folder;
    const std::filesystem::path sfz = write_sfz(folder / "lib");
    const kit_test::run_result r = kit_test::run_kit_program({"from-library", (folder / "kit").string(), sfz.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    expect_fixture_kit(folder / "kit", "sfz");
    // The SFZ file gives its drums no names, so the report makes one from the key and the first
    // sample's file name without its ending.
    EXPECT_NE(r.out.find("bass drum: 'key 36 (kick soft)', 2 samples"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("samples/kick hard.wav  (velocity 64-127)"), std::string::npos) << r.out;

    // The rim shot on key 37, named by its note, plays the snare instead.
    const kit_test::run_result chosen = kit_test::run_kit_program(
        {"from-library", (folder / "kit2").string(), sfz.string(), "--snare", "c#2", "--dry-run"});
    ASSERT_EQ(chosen.exit_status, 0) << chosen.err;
    // The note c#2 stands for key 37, which makes C2 key 36 and C4 key 60. A program that counted
    // octaves otherwise would look for the drum twelve keys away. The dry run is enough here, as
    // just the choice is checked.
    EXPECT_NE(chosen.out.find("snare: 'key 37 (rim)'"), std::string::npos) << chosen.out;
}

TEST(LibraryKit, PlaysKey44AsThePedalHiHatBesideTheClosedHatOn42)
{
    kit_test::temp_folder folder;
    const std::filesystem::path sfz = write_sfz(folder / "lib");
    // Two hats of their own sound: a 3 kHz stick and a 700 Hz foot.
    kit_test::write_audio_file(folder / "lib" / "samples" / "stick.wav", kWav16, 48000, 1,
                               kit_test::sine(3000.0, 48000, 2400));
    kit_test::write_audio_file(folder / "lib" / "samples" / "foot.wav", kWav16, 48000, 1,
                               kit_test::sine(700.0, 48000, 1200));
    // The old text is read in full before the file is opened for writing, as it is part of the
    // argument. The appended regions still fall under the `default_path` at the top, which is why
    // the two new files go into "samples".
    kit_test::write_file(sfz, kit_test::read_file(sfz) + "<group> key=42\n<region> sample=stick.wav\n"
                                                          "<group> key=44\n<region> sample=foot.wav\n");
    const kit_test::run_result r = kit_test::run_kit_program({"from-library", (folder / "kit").string(), sfz.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("closed hi-hat: 'key 42 (stick)'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pedal hi-hat: 'key 44 (foot)', 1 sample"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  V_05_hihat_pedal.txt  samples/foot.wav"), std::string::npos) << r.out;
    for (int v = 1; v <= kVariantsPerDrum; ++v) {
        const sample pedal = load(folder / "kit", drum::hihat_pedal, v);
        EXPECT_NEAR(kit_test::peak(pedal), 0.7, 0.003) << v;
        // Both hats are levelled to the same peak, so the peak cannot tell them apart. Comparing
        // the samples shows that the pedal plays its own sound and not a copy of the closed hat.
        EXPECT_NE(pedal.left, load(folder / "kit", drum::hihat_closed, v).left) << v;
    }
    const kit_test::run_result check = kit_test::run_kit_program({"check", (folder / "kit").string()});
    EXPECT_NE(check.out.find("pedal hi-hat: its own files.\n"), std::string::npos) << check.out;
}

TEST(LibraryKit, ScalesASampleLouderOnItsRightChannelByItsRightChannelPeak)
{
    kit_test::temp_folder folder;
    const std::filesystem::path library = write_drumkit(folder / "lib", "layers");
    // The hard kick peaks at 0.1 on the left and 0.4 on the right; the soft one at 0.1.
    std::vector<float> values;
    for (const float v : kit_test::sine(220.0, 48000, 2400)) {
        // The sine's peak of 0.5 times 0.2 and 0.8 gives the 0.1 and 0.4. The values replace the
        // mono hard kick that `write_drumkit` has just written; the soft kick stays as it was.
        values.push_back(static_cast<float>(v * 0.2));
        values.push_back(static_cast<float>(v * 0.8));
    }
    kit_test::write_audio_file(library / "kick hard.wav", kWav16, 48000, 2, values);
    const kit_test::run_result r = kit_test::run_kit_program({"from-library", (folder / "kit").string(), library.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Variant 2 is the hard kick, since the layers alternate starting from the soft one. The right
    // channel sets the gain at 0.7 / 0.4 = 1.75, so the left comes to 0.175. Going by the left
    // channel would give a gain of 7 and push the right far past full scale.
    const sample hard = load(folder / "kit", drum::bass, 2);
    EXPECT_NEAR(channel_peak(hard.right), 0.7, 0.003);
    EXPECT_NEAR(channel_peak(hard.left), 0.175, 0.003);
    EXPECT_NEAR(kit_test::peak(load(folder / "kit", drum::bass, 1)), 0.175, 0.003);
}

TEST(LibraryKit, DryRunPrintsTheSameChoiceAndWritesNothing)
{
    kit_test::temp_folder folder;
    const std::filesystem::path library = write_drumkit(folder / "lib", "layers");
    // The dry run is given the folder and the real one the drumkit.xml inside it, so the
    // comparison also shows that both ways of naming a library lead to the same choice.
    const kit_test::run_result dry =
        kit_test::run_kit_program({"from-library", (folder / "kit").string(), library.string(), "--dry-run"});
    const kit_test::run_result real =
        kit_test::run_kit_program({"from-library", (folder / "kit").string(), (library / "drumkit.xml").string()});
    ASSERT_EQ(dry.exit_status, 0) << dry.err;
    ASSERT_EQ(real.exit_status, 0) << real.err;
    // Between the library line (which names the file given) and the closing line.
    const auto body = [](const std::string& out) {
        // The search for the last line break starts at size - 2 to step over the one that ends the
        // output. For "a\nb\nc\n" the first break is at 1 and the one found at 3, which leaves
        // "\nb". The output needs at least two lines for this to work.
        const std::size_t first = out.find('\n');
        return out.substr(first, out.rfind('\n', out.size() - 2) - first);
    };
    EXPECT_EQ(body(dry.out), body(real.out));
    EXPECT_NE(dry.out.find("Dry run: nothing written"), std::string::npos) << dry.out;

    // The real run above has already made a kit in the first folder, so whether a dry run leaves
    // nothing behind can only be seen in a new one.
    kit_test::temp_folder other;
    kit_test::run_kit_program({"from-library", (other / "kit").string(), library.string(), "--dry-run"});
    EXPECT_FALSE(std::filesystem::exists(other / "kit"));
}

TEST(LibraryKit, ADamagedLibraryFailsNamingTheFileAndWritesNothing)
{
    const struct {
        const char* damage;
        // A plain function pointer, so the lambdas below can capture nothing and get the library
        // as their argument. They return void, which gtest's ASSERT macros need; a failed one
        // leaves the lambda and not the test.
        void (*apply)(const std::filesystem::path& library);
        const char* says;
    } cases[] = {
        {"truncated drumkit.xml",
         [](const std::filesystem::path& lib) {
             // Half of the text leaves elements open, so the parser has to fail at the end of the
             // file and not take the instruments it has seen so far as the whole kit.
             const std::string xml = kit_test::read_file(lib / "drumkit.xml");
             kit_test::write_file(lib / "drumkit.xml", xml.substr(0, xml.size() / 2));
         },
         "drumkit.xml' is not well-formed XML"},
        {"missing sample", [](const std::filesystem::path& lib) { std::filesystem::remove(lib / "toms/mid.wav"); },
         "toms/mid.wav'"},
        {"sample that is not audio",
         [](const std::filesystem::path& lib) { kit_test::write_file(lib / "kick hard.wav", "not audio"); },
         "cannot read '"},
        {"unreadable sample",
         [](const std::filesystem::path& lib) { std::filesystem::permissions(lib / "snare.wav", std::filesystem::perms::none); },
         "snare.wav'"},
        // Opened without waiting and judged on what was opened: no FIFO blocks the command.
        {"sample that is a FIFO",
         [](const std::filesystem::path& lib) {
             // `mkfifo` fails where a file already exists, so the sample is removed first. Nothing
             // ever writes to the pipe: a program that opened it in the ordinary way would wait
             // for a writer and the test would hang.
             std::filesystem::remove(lib / "snare.wav");
             ASSERT_EQ(::mkfifo((lib / "snare.wav").c_str(), 0600), 0);
         },
         "drumkit.xml' line 5: '"},
        {"sample that is a folder",
         [](const std::filesystem::path& lib) {
             std::filesystem::remove(lib / "toms/hi.wav");
             std::filesystem::create_directory(lib / "toms/hi.wav");
         },
         "hi.wav' is a folder, not a file to read; name an audio file"},
        {"drumkit.xml that is a folder",
         [](const std::filesystem::path& lib) {
             std::filesystem::remove(lib / "drumkit.xml");
             std::filesystem::create_directory(lib / "drumkit.xml");
         },
         "drumkit.xml' is a folder, not a file to read; name a drumkit.xml or .sfz file."},
        {"drumkit.xml that is a FIFO",
         [](const std::filesystem::path& lib) {
             std::filesystem::remove(lib / "drumkit.xml");
             ASSERT_EQ(::mkfifo((lib / "drumkit.xml").c_str(), 0600), 0);
         },
         "drumkit.xml' is a named pipe (FIFO), not a file to read"},
        {"drumkit.xml linked to an endless device",
         [](const std::filesystem::path& lib) {
             std::filesystem::remove(lib / "drumkit.xml");
             // The program has to judge what the link leads to, as the link itself looks like any
             // other name. Reading the device would never reach an end.
             std::filesystem::create_symlink("/dev/zero", lib / "drumkit.xml");
         },
         "drumkit.xml' is a device, not a file to read"},
        {"drumkit.xml of 1 GB of blanks (sparse)",
         [](const std::filesystem::path& lib) { std::filesystem::resize_file(lib / "drumkit.xml", std::uintmax_t{1} << 30); },
         "drumkit.xml' is 1.0 GB long; a library file is at most 64.0 MB"},
    };
    for (const auto& c : cases) {
        kit_test::temp_folder folder;
        const std::filesystem::path library = write_drumkit(folder / "lib", "layers");
        // The damage is done to a library that was complete a moment ago, so the message can be
        // about nothing else.
        c.apply(library);
        // Root reads any file: the unreadable case then has nothing to show.
        if (std::string(c.damage) == "unreadable sample" && ::geteuid() == 0) continue;
        const kit_test::run_result r =
            kit_test::run_kit_program({"from-library", (folder / "kit").string(), library.string()});
        EXPECT_EQ(r.exit_status, 1) << c.damage;
        EXPECT_EQ(r.out, "") << c.damage;
        // A search from the end that is held to position 0 finds the text only at the start, so
        // this checks that the message begins with the program's name.
        EXPECT_EQ(r.err.rfind("drumdice-kit: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.damage << ": " << r.err;
        // Not even the folder may exist. The bad sample can belong to one of the later drums, such
        // as the middle tom, so every sample has to be read before anything is created.
        EXPECT_FALSE(std::filesystem::exists(folder / "kit")) << c.damage;
    }
}

// A library as they come: the program in Programs/, the samples in Samples/, named with "..",
// a variable and an include, and one sample linked in from elsewhere.
std::filesystem::path write_laid_out_sfz(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "lib/Programs/maps");
    std::filesystem::create_directories(root / "lib/Samples");
    std::filesystem::create_directories(root / "elsewhere");
    // Recorded at the kit's own 44100 Hz, so nothing is resampled and the tests can expect exact
    // frame counts.
    const std::vector<float> hit = kit_test::sine(220.0, 44100, 4410);  // 0.1 s at 0.5
    for (const char* name : {"kick.wav", "snare.wav", "tom.wav"})
        kit_test::write_audio_file(root / "lib/Samples" / name, kWav16, 44100, 1, hit);
    kit_test::write_audio_file(root / "elsewhere/tom2.wav", kWav16, 44100, 1, hit);
    // A relative link is resolved from the folder it lies in, not from the working folder: two
    // steps up from lib/Samples is `root`.
    std::filesystem::create_symlink("../../elsewhere/tom2.wav", root / "lib/Samples/tom2.wav");
    kit_test::write_file(root / "lib/Programs/kit.sfz", "// the kit\n"
                                                        "#define $KICK 36\n"
                                                        "#define $SAMPLES ..\\Samples\\\n"
                                                        "<control> default_path=$SAMPLES\n"
                                                        "#include \"maps/drums.sfz\"\n");
    // Half the level (-6.02 dB) for the soft kick; the snare hard left; tom 1 trimmed to 1000
    // frames; tom 2 linked; the floor tom named from the folder again.
    kit_test::write_file(root / "lib/Programs/maps/drums.sfz",
                         "<group> key=$KICK\n"
                         "<region> sample=kick.wav hivel=63 volume=-6.0206\n"
                         "<region> sample=kick.wav lovel=64\n"
                         "<group> key=38 tune=30 region_label=Snare\x1b]0;title\x07\n"
                         "<region> sample=snare.wav pan=-100\n"
                         "<region> sample=snare.wav pan=-100 tune=-10 lorand=0.5\n"
                         "<group> key=50\n<region> sample=tom.wav offset=1000 end=1999\n"
                         "<group> key=47\n<region> sample=tom2.wav\n"
                         "<group> key=43\n<region> sample=../Samples/tom.wav amplitude=50\n");
    return root / "lib/Programs/kit.sfz";
}

TEST(LibraryKit, BuildsTheKitFromAnSfzLaidOutAsLibrariesAreWithTrimLevelAndPan)
{
    kit_test::temp_folder folder;
    const std::filesystem::path sfz = write_laid_out_sfz(folder.path());
    const kit_test::run_result r = kit_test::run_kit_program({"from-library", (folder / "kit").string(), sfz.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;

    // Both kick regions play the same file, which peaks at 0.5. The soft one's -6.02 dB halves it
    // to 0.25, and the drum's gain of 1.4 then gives 0.35 and 0.7.
    const double kick_peaks[] = {0.35, 0.7, 0.35, 0.7, 0.35};
    for (int v = 1; v <= kVariantsPerDrum; ++v)
        EXPECT_NEAR(kit_test::peak(load(folder / "kit", drum::bass, v)), kick_peaks[v - 1], 0.003) << v;
    const sample snare = load(folder / "kit", drum::snare, 1);
    EXPECT_NEAR(channel_peak(snare.left), 0.7, 0.003);
    EXPECT_LT(channel_peak(snare.right), 1e-6);
    // `end` names the last frame played, so 1000 to 1999 is 1000 frames. Taking it as one past the
    // last would give 999.
    EXPECT_EQ(load(folder / "kit", drum::tom1, 1).left.size(), 1000u);
    EXPECT_EQ(load(folder / "kit", drum::tom2, 1).left.size(), 4410u);
    // amplitude=50 halves the sample to 0.25, but it is this drum's loudest, so levelling brings
    // it back to 0.7. Level opcodes show only between the layers of one drum.
    EXPECT_NEAR(kit_test::peak(load(folder / "kit", drum::floor_tom, 1)), 0.7, 0.003);

    EXPECT_NE(r.out.find("  V_04Tom_2.txt  ../Samples/tom2.wav  (velocity 0-127)\n"), std::string::npos) << r.out;
    // This region names its folder itself, and the `default_path` is still put in front, which
    // gives the doubled "../Samples/../Samples/". The path is shown as it was put together, not
    // shortened.
    EXPECT_NE(r.out.find("  V_04Floor_tom.txt  ../Samples/../Samples/tom.wav"), std::string::npos) << r.out;
    // The label's escape sequence is shown, never sent to the terminal.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find("snare: 'key 38 (Snare\\x1b]0;title\\x07)'"), std::string::npos) << r.out;
    // The pitch opcodes the kit does not apply, named once for the snare, not once a region.
    EXPECT_EQ(r.err, "drumdice-kit: warning: '" + sfz.string() +
                         "': key 38 (Snare\\x1b]0;title\\x07) sets tune, which the kit does not apply: its samples "
                         "keep the pitch they were recorded at.\n" + no_cymbals_note(sfz));
}

TEST(LibraryKit, RefusesASampleThatIsNoRegularFileNamingItsSfzLine)
{
    kit_test::temp_folder folder;
    const std::filesystem::path sfz = write_laid_out_sfz(folder.path());
    std::filesystem::remove(folder / "lib/Samples/tom.wav");
    ASSERT_EQ(::mkfifo((folder / "lib/Samples/tom.wav").c_str(), 0600), 0);
    const kit_test::run_result r = kit_test::run_kit_program({"from-library", (folder / "kit").string(), sfz.string()});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("maps/drums.sfz' line 8: '" + (folder / "lib/Programs/../Samples/tom.wav").string() +
                         "' is a named pipe (FIFO), not a file to read; name an audio file"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "kit"));

    // An included file is opened the same way.
    std::filesystem::remove(folder / "lib/Programs/maps/drums.sfz");
    // tom.wav is still a pipe from the first half, but the include is met first, while the SFZ
    // text is being read, so this message is about the include. It names the line of the file that
    // includes, with the reason after it.
    ASSERT_EQ(::mkfifo((folder / "lib/Programs/maps/drums.sfz").c_str(), 0600), 0);
    const kit_test::run_result include =
        kit_test::run_kit_program({"from-library", (folder / "kit").string(), sfz.string()});
    EXPECT_EQ(include.exit_status, 1);
    EXPECT_NE(include.err.find("kit.sfz' line 5: cannot include 'maps/drums.sfz': '" +
                               (folder / "lib/Programs/maps/drums.sfz").string() + "' is a named pipe (FIFO)"),
              std::string::npos)
        << include.err;
}

TEST(LibraryKit, CommandLineMistakesAndUnmatchedDrumsAreReported)
{
    kit_test::temp_folder folder;
    const std::filesystem::path library = write_drumkit(folder / "lib", "layers");
    const std::string kit = (folder / "kit").string();
    const struct {
        std::vector<std::string> args;
        // 2 is for a command line that is wrong by itself, such as an unknown option or a missing
        // value. 1 is for one that reads well but does not fit the library: no instrument 'Gong',
        // no library there, or a preset for a drumkit.
        int status;
        const char* says;
    } cases[] = {
        {{"from-library", kit}, 2, "name the kit folder, then the library"},
        {{"from-library", kit, library.string(), "--kick"}, 2, "--kick needs the name of an instrument"},
        {{"from-library", kit, library.string(), "--kick", "Kick", "Snare"}, 2, "name the kit folder, then the library"},
        {{"from-library", kit, library.string(), "--cowbell", "x"}, 2, "from-library has no option '--cowbell'"},
        {{"from-library", kit, library.string(), "--tom2", "Gong"}, 1, "has no instrument 'Gong' (asked for with --tom2)"},
        {{"from-library", kit, (folder / "lib" / "kick hard.wav").string()}, 1, "is neither a drumkit folder"},
        {{"from-library", kit, (folder / "nowhere").string()}, 1, "there is no library"},
        {{"from-library", kit, folder.path().string()}, 1, "holds no drumkit.xml"},
        {{"from-library", kit, library.string(), "--preset", "128:0"}, 1, "--preset chooses a SoundFont's preset"},
    };
    for (const auto& c : cases) {
        const kit_test::run_result r = kit_test::run_kit_program(c.args);
        EXPECT_EQ(r.exit_status, c.status) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // All cases share one library and one kit path, which works because none may write; a kit
        // left by one case would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(kit)) << c.says;
    }
}

}  // namespace
