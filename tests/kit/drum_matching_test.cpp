// Which instrument plays which drum: by the names drum libraries use, by General MIDI key in
// SFZ, by the user's choice, and a refusal that lists the choices where the names say too little.
#include <gtest/gtest.h>

#include "kit_tool/library/drum_matching.h"
#include "kit_test_support.h"

namespace {

sample_library library_of(library_format format, const std::vector<std::pair<std::string, std::optional<int>>>& named)
{
    sample_library library;
    library.format = format;
    library.file = format == library_format::sfz ? "kit.sfz" : "kit/drumkit.xml";
    for (const auto& [name, key] : named) {
        library_instrument instrument;
        instrument.name = name;
        instrument.key = key;
        instrument.samples.push_back({name + ".wav", 0.0, 1.0, 1});
        library.instruments.push_back(std::move(instrument));
    }
    return library;
}

sample_library drumkit(const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::optional<int>>> named;
    for (const std::string& n : names) named.emplace_back(n, std::nullopt);
    return library_of(library_format::drumkit_xml, named);
}

// The chosen instruments' names, bass drum, tom 1, tom 2, floor tom, snare.
std::vector<std::string> chosen_names(const sample_library& library, const std::array<std::string, kDrums>& requested = {})
{
    std::vector<std::string> names;
    for (const std::size_t i : match_drums(library, requested)) names.push_back(library.instruments[i].name);
    return names;
}

std::string refusal(const sample_library& library, const std::array<std::string, kDrums>& requested = {})
{
    return kit_test::kit_error_message([&] { match_drums(library, requested); });
}

TEST(NameWords, SplitAtSeparatorsDigitsAndCapitals)
{
    EXPECT_EQ(name_words("BassDrum"), (std::vector<std::string>{"bass", "drum"}));
    EXPECT_EQ(name_words("Snare1"), (std::vector<std::string>{"snare", "1"}));
    EXPECT_EQ(name_words("c#3 - Hi-Hat (14\")"), (std::vector<std::string>{"c", "3", "hi", "hat", "14"}));
    EXPECT_EQ(name_words("TOM"), (std::vector<std::string>{"tom"}));
}

TEST(DrumMatching, FindsTheDrumsByTheNamesDrumkitFoldersUse)
{
    const struct {
        std::vector<std::string> instruments;
        std::vector<std::string> expected;  // bass drum, tom 1, tom 2, floor tom, snare
    } cases[] = {
        {{"Kick", "Stick", "Snare Jazz", "Tom Low", "Tom Mid", "Tom Hi"},
         {"Kick", "Tom Hi", "Tom Mid", "Tom Low", "Snare Jazz"}},
        {{"BassDrum", "Snare Rimshot", "Side Stick", "Snare Roll", "Snares Off", "Snare1", "Tom 1", "Tom 2",
          "Floor Tom"},
         {"BassDrum", "Tom 1", "Tom 2", "Floor Tom", "Snare1"}},
        {{"c3 - bass drum 1", "d3 - snare 1", "b3 - low tom", "c4 - middle tom", "d4 - high tom"},
         {"c3 - bass drum 1", "d4 - high tom", "c4 - middle tom", "b3 - low tom", "d3 - snare 1"}},
        {{"BD", "Pearl Tom Floor", "Pearl Tom 2", "Pearl Tom 1", "Pearl Snare", "Djembe Bass"},
         {"BD", "Pearl Tom 1", "Pearl Tom 2", "Pearl Tom Floor", "Pearl Snare"}},
    };
    for (const auto& c : cases) EXPECT_EQ(chosen_names(drumkit(c.instruments)), c.expected) << c.instruments[0];
}

TEST(DrumMatching, InSfzPrefersTheGeneralMidiKeysThenTheNames)
{
    const sample_library library = library_of(library_format::sfz, {{"Boom", 36},
                                                                    {"Kick", 60},
                                                                    {"Crack", 40},
                                                                    {"Acoustic", 38},
                                                                    {"Hi", 48},
                                                                    {"Low Mid", 47},
                                                                    {"Floor Tom", 70}});
    EXPECT_EQ(chosen_names(library), (std::vector<std::string>{"Boom", "Hi", "Low Mid", "Floor Tom", "Acoustic"}));
}

TEST(DrumMatching, InSfzTakesTheHighTomForTom1WhereBothRackTomKeysAreThere)
{
    // Key 48 comes first in the file; 50 (high tom) still plays tom 1, and 48 is left over.
    const sample_library library = library_of(
        library_format::sfz, {{"K", 36}, {"S", 38}, {"HiMid", 48}, {"High", 50}, {"LowMid", 47}, {"Floor", 43}});
    EXPECT_EQ(chosen_names(library), (std::vector<std::string>{"K", "High", "LowMid", "Floor", "S"}));
}

TEST(DrumMatching, TakesTheInstrumentsTheUserNamesByNameOrSfzKey)
{
    std::array<std::string, kDrums> requested{};
    requested[static_cast<std::size_t>(drum::tom1)] = "tom";
    requested[static_cast<std::size_t>(drum::tom2)] = "Floor Tom";
    EXPECT_EQ(chosen_names(drumkit({"Kick", "Snare", "Tom", "Floor Tom"}), requested),
              (std::vector<std::string>{"Kick", "Tom", "Floor Tom", "Floor Tom", "Snare"}));

    const sample_library sfz =
        library_of(library_format::sfz, {{"K", 36}, {"S", 38}, {"A", 50}, {"B", 47}, {"C", 43}, {"D", 37}});
    requested = {};
    requested[static_cast<std::size_t>(drum::snare)] = "c#2";
    requested[static_cast<std::size_t>(drum::bass)] = "43";
    EXPECT_EQ(chosen_names(sfz, requested), (std::vector<std::string>{"C", "A", "B", "C", "D"}));
}

TEST(DrumMatching, RefusesWhatTheNamesCannotDecideListingTheInstrumentsAndTheOption)
{
    const struct {
        sample_library library;
        std::array<std::string, kDrums> requested;
        const char* says;
    } cases[] = {
        {drumkit({"Cajon", "Snare", "Tom 1", "Tom 2", "Floor Tom"}), {}, "is the bass drum"},
        {drumkit({"Kick", "Snare", "Tom", "Tom B", "Floor Tom"}), {}, "cannot tell the rack toms"},
        {drumkit({"Kick", "Snare", "Tom Hi", "Tom 1", "Tom 2", "Floor Tom"}), {}, "cannot tell the rack toms"},
        {drumkit({"Kick", "Snare Rimshot", "Tom 1", "Tom 2", "Floor Tom"}), {}, "is the snare"},
        {drumkit({"Kick", "Snare", "Tom 1", "Tom 2", "Floor Tom"}), {"", "", "", "Cowbell", ""}, "no instrument 'Cowbell'"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.library, c.requested);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("'kit/drumkit.xml'"), std::string::npos) << message;
        EXPECT_NE(message.find(" NAME"), std::string::npos) << message;
        for (const library_instrument& i : c.library.instruments)
            EXPECT_NE(message.find("\n  " + i.name), std::string::npos) << message;
    }
    EXPECT_NE(refusal(drumkit({"Kick", "Snare", "Tom", "Tom 2", "Floor Tom"})).find("--tom1 NAME"), std::string::npos);
}

TEST(DrumMatching, NamesThatSayCymbalHatOrSmallPercussionOutweighTheKeyInEveryFormat)
{
    using named = std::vector<std::pair<std::string, std::optional<int>>>;
    const struct {
        const char* what;
        library_format format;
        named instruments;
        std::vector<std::string> expected;  // bass drum, tom 1, tom 2, floor tom, snare
    } cases[] = {
        {"a crash's choke on the high tom's key, as SFZ exports of 4-piece kits have it", library_format::sfz,
         {{"Kick", 36}, {"Snare", 38}, {"Crash Choke", 50}, {"Tom Hi", 48}, {"Tom Mid", 47}, {"Floor", 43}},
         {"Kick", "Tom Hi", "Tom Mid", "Floor", "Snare"}},
        {"a bare choke there", library_format::sfz,
         {{"Kick", 36}, {"Snare", 38}, {"Choke", 50}, {"Tom Hi", 48}, {"Tom Mid", 47}, {"Floor", 43}},
         {"Kick", "Tom Hi", "Tom Mid", "Floor", "Snare"}},
        {"hi-hats and a cowbell on drum keys, said in every spelling", library_format::sfz,
         {{"BD", 35}, {"Hi-Hat Pedal", 36}, {"CowBell", 38}, {"Snare", 40}, {"HiHat Open", 50}, {"HH closed", 48},
          {"tom a", 47}, {"tom b", 45}, {"Tambourine", 43}, {"tom c", 41}},
         {"BD", "tom a", "tom b", "tom c", "Snare"}},
        {"SoundFont sample names: a hat and a ride where General MIDI has toms", library_format::soundfont,
         {{"Kit: 36-Kick", 36}, {"Kit: 38-Snare", 38}, {"Kit: 50-RideBell", 50}, {"Kit: 48-SabianRockHatSwis", 48},
          {"Kit: 47-Tom 2", 47}, {"Kit: 45-Tom 3", 45}, {"Kit: 43-Floor", 43}},
         {"Kit: 36-Kick", "Kit: 47-Tom 2", "Kit: 45-Tom 3", "Kit: 43-Floor", "Kit: 38-Snare"}},
        {"drumkit names: a clap layered on a kick, a splash called tom", library_format::drumkit_xml,
         {{"Kick Clap", {}}, {"Kick", {}}, {"Snare", {}}, {"Tom 1 Splash", {}}, {"Tom 1", {}}, {"Tom 2", {}},
          {"Floor Tom", {}}, {"Cymbal Floor Tom", {}}},
         {"Kick", "Tom 1", "Tom 2", "Floor Tom", "Snare"}},
    };
    for (const auto& c : cases) EXPECT_EQ(chosen_names(library_of(c.format, c.instruments)), c.expected) << c.what;

    // A sample's file name vetoes too, whatever the instrument is called.
    sample_library sfz = library_of(library_format::sfz, {{"K", 36}, {"S", 38}, {"A", 50}, {"B", 48}, {"C", 47},
                                                          {"D", 43}});
    sfz.instruments[2].samples.push_back({"cymbals/china 18.wav", 0.0, 1.0, 1});
    EXPECT_EQ(chosen_names(sfz), (std::vector<std::string>{"K", "B", "C", "D", "S"}));
}

TEST(DrumMatching, PrefersADrumsPlainStrokeToItsEdgeOrRim)
{
    // The General MIDI keys of tom 2 and the floor tom hold edge strokes first.
    const sample_library library = library_of(
        library_format::soundfont, {{"36-Kick", 36}, {"38-Snare", 38}, {"40-SnareRim", 40}, {"47-Tom12Edge", 47},
                                    {"45-Tom12", 45}, {"43-FloorTomEdge", 43}, {"41-FloorTom", 41}, {"48-Tom10", 48}});
    EXPECT_EQ(chosen_names(library),
              (std::vector<std::string>{"36-Kick", "48-Tom10", "45-Tom12", "41-FloorTom", "38-Snare"}));
    // A SoundFont sample name cut at its 20 bytes still says edge.
    sample_library cut = library_of(library_format::soundfont, {{"K", 36}, {"S", 38}, {"T", 50}, {"U", 47}, {"F", 43},
                                                                {"G", 41}});
    cut.instruments[4].samples.front().file = "43-Ludwig16FloorTomE, 43-Ludwig16FloorTo-1";
    cut.instruments[5].samples.front().file = "41-Ludwig16FloorTom-";
    EXPECT_EQ(chosen_names(cut)[3], "G");
}

TEST(DrumMatching, AKitWithOneRackTomPlaysItForBothRackToms)
{
    EXPECT_EQ(chosen_names(drumkit({"Kick", "Snare", "Tom", "Floor Tom"})),
              (std::vector<std::string>{"Kick", "Tom", "Tom", "Floor Tom", "Snare"}));
    // Four-piece SoundFont kits: the rack tom on 45, its edge on 47, a hat and a crash's choke on
    // 48 and 50.
    const sample_library four_piece = library_of(
        library_format::soundfont,
        {{"36-Kick", 36}, {"38-Snare", 38}, {"41-FloorTom", 41}, {"43-FloorTomEdge", 43}, {"45-Pearl12Tom", 45},
         {"47-Pearl12TomEdge", 47}, {"48-SabianRockHatSwis", 48}, {"50-SabianAA16CrashCh", 50}});
    EXPECT_EQ(chosen_names(four_piece),
              (std::vector<std::string>{"36-Kick", "45-Pearl12Tom", "45-Pearl12Tom", "41-FloorTom", "38-Snare"}));
    // The user's choice of one rack tom stands, and the other is still found.
    std::array<std::string, kDrums> requested{};
    requested[static_cast<std::size_t>(drum::tom2)].append("47");
    EXPECT_EQ(chosen_names(four_piece, requested),
              (std::vector<std::string>{"36-Kick", "45-Pearl12Tom", "47-Pearl12TomEdge", "41-FloorTom", "38-Snare"}));
}

// The chosen cymbals' names, closed hi-hat, open hi-hat, crash, ride, pedal hi-hat; "-" for none.
std::vector<std::string> cymbal_names(const sample_library& library, const std::array<std::string, kKitVoices>& requested = {})
{
    const std::array<std::optional<std::size_t>, kKitVoices> found = match_cymbals(library, requested);
    std::vector<std::string> names;
    for (const drum which : {drum::hihat_closed, drum::hihat_open, drum::crash, drum::ride, drum::hihat_pedal}) {
        const std::optional<std::size_t> i = found[static_cast<std::size_t>(which)];
        names.push_back(i ? library.instruments[*i].name : "-");
    }
    return names;
}

TEST(CymbalMatching, FindsHatsCrashAndRideByNameAPlainOneBeforeItsOtherStrokes)
{
    const struct {
        std::vector<std::string> instruments;
        std::vector<std::string> expected;  // closed hi-hat, open hi-hat, crash, ride, pedal hi-hat
    } cases[] = {
        {{"Kick", "Hi-Hat Pedal", "Hi-Hat Closed", "Hi-Hat Semiopen", "Hi-Hat Open", "Ride Bell", "Crash/Ride",
          "Ride", "China", "Crash"},
         {"Hi-Hat Closed", "Hi-Hat Open", "Crash", "Ride", "Hi-Hat Pedal"}},
        {{"Closed HH", "Open HH", "Crash", "Ride Jazz"}, {"Closed HH", "Open HH", "Crash", "Ride Jazz", "-"}},
        {{"Hi Hat Closed", "Hi Hat Opened", "Crash Left", "Crash Right", "Ride Bell", "Ride"},
         {"Hi Hat Closed", "Hi Hat Opened", "Crash Left", "Ride", "-"}},
        // Where only another stroke is there, it plays: a bell for the ride, a choke for the
        // crash. A splash is no crash by its name (only on General MIDI's splash key, 55).
        {{"HiHat", "Splash 10", "Ride Bell", "Crash Choke"}, {"HiHat", "-", "Crash Choke", "Ride Bell", "-"}},
        // The foot's hat by its words: a plain stroke before its splash; a pedal hat alone
        // still plays the closed hat, as before there was a pedal hat.
        {{"Pedal HH Splash", "HH Foot", "Closed HH"}, {"Closed HH", "-", "-", "-", "HH Foot"}},
        {{"PHH", "Hat"}, {"Hat", "-", "-", "-", "PHH"}},
        {{"Hihat Pedal Splash"}, {"Hihat Pedal Splash", "-", "-", "-", "Hihat Pedal Splash"}},
        // A drum's name never plays a cymbal; a kit without cymbals has none.
        {{"Kick", "Snare", "Tom 1", "Tom 2", "Floor Tom", "Rim Tom Hat", "Kick Pedal"}, {"-", "-", "-", "-", "-"}},
    };
    for (const auto& c : cases) EXPECT_EQ(cymbal_names(drumkit(c.instruments)), c.expected) << c.instruments[1];
}

TEST(CymbalMatching, InSfzPrefersTheGeneralMidiKeysThenTheNames)
{
    const struct {
        std::vector<std::pair<std::string, std::optional<int>>> instruments;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"A", 42}, {"B", 46}, {"C", 49}, {"D", 51}, {"Closed Hat", 60}}, {"A", "B", "C", "D", "-"}},
        // 44 is the pedal hat's, and the closed hat's where 42 is missing; crash 57, else 55; ride 59.
        {{{"A", 44}, {"B", 55}, {"C", 57}, {"D", 59}}, {"A", "-", "C", "D", "A"}},
        {{{"A", 42}, {"Hat Pedal", 70}, {"Foot", 44}}, {"A", "-", "-", "-", "Foot"}},
        {{{"A", 42}, {"Hat Pedal", 70}}, {"A", "-", "-", "-", "Hat Pedal"}},
        {{{"Splash", 55}, {"Ride", 70}}, {"-", "-", "Splash", "Ride", "-"}},
        // A choke or bell on a crash or ride key plays only where no plain one is there.
        {{{"Crash Choke", 49}, {"Crash B", 57}, {"Ride Bell", 51}, {"Ride", 80}}, {"-", "-", "Crash B", "Ride", "-"}},
        // A drum on a cymbal's key does not play it.
        {{{"Tom", 42}, {"Kick", 49}, {"Kick 2", 44}}, {"-", "-", "-", "-", "-"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cymbal_names(library_of(library_format::sfz, c.instruments)), c.expected) << c.instruments[0].first;
}

TEST(CymbalMatching, TakesTheInstrumentsTheUserNamesAndRefusesOneThatIsNotThere)
{
    const sample_library sfz = library_of(library_format::sfz, {{"A", 42}, {"B", 46}, {"C", 49}, {"D", 51}, {"E", 52}});
    std::array<std::string, kKitVoices> requested{};
    requested[static_cast<std::size_t>(drum::crash)] = "52";
    requested[static_cast<std::size_t>(drum::ride)] = "c";
    requested[static_cast<std::size_t>(drum::hihat_pedal)] = "b";
    EXPECT_EQ(cymbal_names(sfz, requested), (std::vector<std::string>{"A", "B", "E", "C", "B"}));

    requested = {};
    requested[static_cast<std::size_t>(drum::hihat_open)] = "Gong";
    const std::string message = kit_test::kit_error_message([&] { match_cymbals(sfz, requested); });
    EXPECT_NE(message.find("no instrument 'Gong' (asked for with --hihat-open)"), std::string::npos) << message;
    requested = {};
    requested[static_cast<std::size_t>(drum::hihat_pedal)] = "44";
    const std::string pedal = kit_test::kit_error_message([&] { match_cymbals(sfz, requested); });
    EXPECT_NE(pedal.find("no instrument '44' (asked for with --hihat-pedal)"), std::string::npos) << pedal;
}

}  // namespace
