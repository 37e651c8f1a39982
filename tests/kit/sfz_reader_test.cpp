// The SFZ reader: keys as numbers or note names, what regions inherit, paths with blanks and
// backslashes, and a clear refusal of what a damaged file holds.
#include <gtest/gtest.h>

#include <cmath>

#include "kit_tool/library/sfz_reader.h"
#include "kit_test_support.h"

namespace {

const library_instrument& instrument_on(const sample_library& library, int key)
{
    for (const library_instrument& i : library.instruments)
        if (i.key == key) return i;
    throw std::runtime_error("no instrument on key " + std::to_string(key));
}

TEST(SfzKeys, ReadNumbersAndNoteNamesWithC4AsSixty)
{
    const struct {
        const char* text;
        std::optional<int> key;
    } cases[] = {
        {"36", 36},          {"0", 0},           {"127", 127},        {"c4", 60},  {"C4", 60},
        {"c#2", 37},         {"db2", 37},        {"b1", 35},          {"c-1", 0},  {"g9", 127},
        {"128", std::nullopt}, {"-1", std::nullopt}, {"g#9", std::nullopt}, {"h2", std::nullopt},
        {"c", std::nullopt}, {"", std::nullopt}, {"36x", std::nullopt}, {"cb-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_key(c.text), c.key) << c.text;
}

TEST(SfzReader, RegionsInheritFromControlGlobalGroupAndKeepPathsWithBlanksAndBackslashes)
{
    const sample_library library = parse_sfz(R"(// a drum kit
<control> default_path=Samples\Kit One\
<global> lovel=64 volume=-3
<group> key=c2 group_label=Big Kick
<region> sample=kick soft.wav hivel=90 seq_position=2
<region> sample=kick hard.wav lovel=91
/* a block comment
   over two lines */
<group> key=38
<region> sample=Snare\snare 1.wav unknown_opcode=7 region_label=Snare Top
<region> lokey=40 hikey=45 pitch_keycenter=f2 sample=spread.wav
<effect> sample=not a region.wav
)",
                                             "lib/kit.sfz");
    EXPECT_EQ(library.format, library_format::sfz);
    EXPECT_EQ(library.folder, "lib");
    ASSERT_EQ(library.instruments.size(), 3u);

    const library_instrument& kick = instrument_on(library, 36);
    EXPECT_EQ(kick.name, "Big Kick");
    ASSERT_EQ(kick.samples.size(), 2u);
    EXPECT_EQ(kick.samples[0].file, "Samples/Kit One/kick soft.wav");
    EXPECT_DOUBLE_EQ(kick.samples[0].low_velocity, 64 / 127.0);
    EXPECT_DOUBLE_EQ(kick.samples[0].high_velocity, 90 / 127.0);
    EXPECT_EQ(kick.samples[0].sequence, 2);
    EXPECT_DOUBLE_EQ(kick.samples[1].low_velocity, 91 / 127.0);
    EXPECT_DOUBLE_EQ(kick.samples[1].high_velocity, 1.0);

    const library_instrument& snare = instrument_on(library, 38);
    EXPECT_EQ(snare.name, "Snare Top");
    ASSERT_EQ(snare.samples.size(), 1u);
    EXPECT_EQ(snare.samples[0].file, "Samples/Kit One/Snare/snare 1.wav");

    // Spread over several keys, a region sits on its pitch_keycenter, where it sounds as recorded.
    const library_instrument& spread = instrument_on(library, 41);
    EXPECT_EQ(spread.name, "spread");
    EXPECT_EQ(spread.samples[0].file, "Samples/Kit One/spread.wav");
}

TEST(SfzReader, SkipsRegionsThatNoKeyOrNoFilePlays)
{
    const sample_library library = parse_sfz("<region> sample=*sine key=36\n<region> key=37\n"
                                             "<region> sample=a.wav lokey=50 hikey=40\n<region> sample=b.wav key=38\n",
                                             "kit.sfz");
    ASSERT_EQ(library.instruments.size(), 1u);
    EXPECT_EQ(library.instruments[0].key, 38);
    EXPECT_EQ(library.folder, ".");
}

TEST(SfzReader, EndsAPathAtTheNextOpcodeWhateverBlanksStandBeforeIt)
{
    const sample_library library = parse_sfz("<region> sample=a\v\fb.wav\v\fkey=36\t lovel=5\n", "kit.sfz");
    ASSERT_EQ(library.instruments.size(), 1u);
    EXPECT_EQ(library.instruments[0].key, 36);
    EXPECT_EQ(library.instruments[0].samples[0].file, "a\v\fb.wav");
    EXPECT_DOUBLE_EQ(library.instruments[0].samples[0].low_velocity, 5 / 127.0);
}

TEST(SfzReader, RefusesDamageNamingTheFileAndLine)
{
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"<region> sample=a.wav key=36\n<regi", "line 2: the header '<regi' has no closing '>'"},
        {"<region>\nsample=a.wav key=z9", "line 2: 'key=z9' is not a key"},
        {"<region> sample=a.wav\nlovel=200", "line 2: 'lovel=200' is not a whole number from 0 to 127"},
        {"<region> sample=a.wav seq_position=0", "line 1: 'seq_position=0' is not a whole number"},
        {"<region> sample=a.wav\n\n  stray words", "line 3: 'stray' is neither a header nor an opcode=value"},
        {"<region> sample=a.wav volume=loud", "line 1: 'volume=loud' is not a number"},
        {"<region> sample=a.wav end=-2", "line 1: 'end=-2' is not a whole number from -1 to 4294967296"},
        {"<region> sample=a.wav offset=1e3", "line 1: 'offset=1e3' is not a whole number from 0 to 4294967296"},
        // A NUL or an escape sequence is shown escaped, and the reason still follows it.
        {std::string("<region> key=36\n") + '\0' + "\x1b]0;title\x07 x=1", "line 2: '\\x00\\x1b]0;title\\x07' is neither"},
        {std::string("<region> key=36 sample=a") + '\0' + "b.wav", "line 1: the sample path 'a\\x00b.wav' holds a NUL byte"},
        {"<region> key=36 sample=a.wav volume=" + std::string(100000, 'x'), "...[cut, 100007 bytes in all]' is not a number"},
        {"\xFF\xFE<\0r\0", "is written in UTF-16"},
    };
    for (const auto& c : cases) {
        const std::string message = kit_test::kit_error_message([&] { parse_sfz(c.text, "lib/kit.sfz"); });
        EXPECT_EQ(message.rfind("'lib/kit.sfz' ", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_LT(message.size(), 600u) << message;
    }
}

TEST(SfzReader, NamesAnIncludedFileThatIsNotSfzAtItsIncludeWithoutQuotingIt)
{
    const sfz_file_reader passwd = [](const std::filesystem::path&) {
        return std::string("root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n");
    };
    const std::string message = kit_test::kit_error_message(
        [&] { parse_sfz("<region> sample=a.wav key=36\n\n#include \"/etc/passwd\"\n", "lib/kit.sfz", passwd); });
    EXPECT_EQ(message, "'lib/kit.sfz' line 3: the included file '/etc/passwd' is not SFZ text: its line 1 is neither "
                       "a header nor an opcode=value; include an .sfz file.");
}

TEST(SfzReader, RefusesMoreRegionsThanAnyLibraryMaps)
{
    std::string text;
    for (std::size_t r = 0; r <= kMaxSfzRegions; ++r) text += "<region>sample=a.wav key=36\n";
    const std::string message = kit_test::kit_error_message([&] { parse_sfz(text, "lib/kit.sfz"); });
    EXPECT_NE(message.find("'lib/kit.sfz' line 131073: this is region number 131073 with a sample, more than any "
                           "library maps (131072)"),
              std::string::npos)
        << message;
    // Regions without a sample take no room and are not counted.
    text.replace(0, std::string("<region>sample=a.wav").size(), "<region>sample=    ");
    EXPECT_EQ(kit_test::kit_error_message([&] { parse_sfz(text, "lib/kit.sfz"); }), "(accepted)");
}

TEST(SfzReader, ReadsSamplePathsAsPlayersDoClimbingOutOrAbsolute)
{
    const sample_library library = parse_sfz("\xEF\xBB\xBF<control> default_path=..\\Samples\\\n"
                                             "<region> key=36 sample=kick.wav\n"
                                             "<region> key=38 sample=../../Other/snare 1.wav\n"
                                             "<control> default_path=\n<region> key=40 sample=/opt/kits/rim.wav\n",
                                             "lib/Programs/kit.sfz");
    ASSERT_EQ(library.instruments.size(), 3u);
    EXPECT_EQ(library.folder, "lib/Programs");
    EXPECT_EQ(instrument_on(library, 36).samples[0].file, "../Samples/kick.wav");
    EXPECT_EQ(instrument_on(library, 38).samples[0].file, "../Samples/../../Other/snare 1.wav");
    EXPECT_EQ(instrument_on(library, 40).samples[0].file, "/opt/kits/rim.wav");
    EXPECT_EQ(instrument_on(library, 38).samples[0].listed_in, "lib/Programs/kit.sfz");
    EXPECT_EQ(instrument_on(library, 38).samples[0].line, 3u);
}

TEST(SfzReader, ReadsTheTrimLevelAndPlaceOfEachRegion)
{
    const sample_library library = parse_sfz("<global> volume=-6\n"
                                             "<region> key=36 sample=a.wav offset=100 end=1099 pan=-50\n"
                                             "<region> key=36 sample=b.wav volume=12 amplitude=50 pan=300\n"
                                             "<region> key=36 sample=silent.wav end=-1\n",
                                             "kit.sfz");
    ASSERT_EQ(library.instruments.size(), 1u);
    const auto& samples = library.instruments[0].samples;
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].offset, 100);
    EXPECT_EQ(samples[0].end, 1099);
    EXPECT_NEAR(samples[0].gain, std::pow(10.0, -6.0 / 20.0), 1e-12);
    EXPECT_EQ(samples[0].pan, -50.0);
    // Held to the format's ranges: volume to 6 dB, pan to 100.
    EXPECT_EQ(samples[1].offset, 0);
    EXPECT_FALSE(samples[1].end.has_value());
    EXPECT_NEAR(samples[1].gain, std::pow(10.0, 6.0 / 20.0) * 0.5, 1e-12);
    EXPECT_EQ(samples[1].pan, 100.0);
}

TEST(SfzReader, NamesEachPitchOpcodeOnceForItsInstrument)
{
    const sample_library library = parse_sfz("<group> key=36 tune=0 transpose=0\n"
                                             "<region> sample=a.wav\n<region> sample=b.wav tune=-20\n"
                                             "<region> sample=c.wav tune=5 transpose=-12\n"
                                             "<group> lokey=38 hikey=38 pitch_keytrack=0\n<region> sample=s.wav\n"
                                             "<group> lokey=41 hikey=41\n<region> sample=t.wav\n"
                                             "<group> key=45 pitch_keycenter=sample\n<region> sample=u.wav\n",
                                             "kit.sfz");
    EXPECT_EQ(instrument_on(library, 36).unapplied, (std::vector<std::string>{"tune", "transpose"}));
    EXPECT_TRUE(instrument_on(library, 38).unapplied.empty());
    // Alone on key 41 with the default pitch_keycenter of 60, a player would play it 19 semitones down.
    EXPECT_EQ(instrument_on(library, 41).unapplied, (std::vector<std::string>{"pitch_keycenter"}));
    // Where the sample file's own root key decides, nothing here says the pitch moves.
    EXPECT_TRUE(instrument_on(library, 45).unapplied.empty());
}

}  // namespace
