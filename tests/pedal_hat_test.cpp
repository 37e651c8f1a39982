// The pedal hi-hat as a voice: where it joins a run, and its optional kit files, which the
// closed hi-hat's stand in for wherever a kit lacks any of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/cymbal_kit.h"
#include "score/drum_kit.h"
#include "audio/kit_loading.h"
#include "score/voices.h"
#include "test_support.h"

namespace {

using test_support::temp_dir;
using test_support::write_file;

TEST(PedalHatVoice, JoinsARunWithCymbalsOnlyWhenAskedAndAfterEveryOtherVoice)
{
    const std::vector<voice> drums = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare};
    const auto with = [&](std::vector<voice> more) {
        std::vector<voice> all = drums;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const struct {
        bool cymbals, ride, pedal;
        std::vector<voice> voices;
        std::vector<drum> files;
    } cases[] = {
        {false, false, false, drums, {}},
        {false, false, true, drums, {}},  // no pedal hat without the other cymbals
        {true, false, false, with({voice::hihat, voice::crash}), {drum::hihat_closed, drum::hihat_open, drum::crash}},
        {true, true, false, with({voice::crash, voice::ride}), {drum::crash, drum::ride}},
        {true, false, true, with({voice::hihat, voice::crash, voice::pedal_hat}),
         {drum::hihat_closed, drum::hihat_open, drum::crash, drum::hihat_pedal}},
        {true, true, true, with({voice::crash, voice::ride, voice::pedal_hat}),
         {drum::crash, drum::ride, drum::hihat_pedal}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_voices(c.cymbals, c.ride, c.pedal), c.voices) << c.cymbals << c.ride << c.pedal;
        EXPECT_EQ(cymbals_needed(c.cymbals, c.ride, c.pedal), c.files) << c.cymbals << c.ride << c.pedal;
    }
    // Without the pedal the runs are those of before it.
    EXPECT_EQ(run_voices(true, false), run_voices(true, false, false));
    EXPECT_EQ(cymbals_needed(true, true), cymbals_needed(true, true, false));
}

TEST(PedalHatVoice, StandsWithTheHiHatOnKey44UnderItsOwnNames)
{
    const voice_entry& pedal = voice_of(voice::pedal_hat);
    const voice_entry& hat = voice_of(voice::hihat);
    EXPECT_EQ(pedal.strike, drum::hihat_pedal);
    EXPECT_EQ(pedal.left_gain, hat.left_gain);
    EXPECT_EQ(pedal.right_gain, hat.right_gain);
    EXPECT_EQ(pedal.midi_note, 44);
    EXPECT_EQ(pedal.open_midi_note, 44);
    // A row label as wide as the others, so the pattern rows line up; names no other voice has.
    EXPECT_EQ(std::string(pedal.print_label), "Pedal Hat:");
    EXPECT_EQ(std::string(pedal.print_label).size(), std::string(hat.print_label).size());
    for (const voice_entry& other : kVoiceTable) {
        if (other.which == voice::pedal_hat) continue;
        EXPECT_NE(std::string(other.stem_name), pedal.stem_name);
        EXPECT_NE(std::string(other.midi_name), pedal.midi_name);
        if (other.print_label != nullptr) {
            EXPECT_NE(std::string(other.print_label), pedal.print_label);
        }
    }
}

// A kit file of one frame whose two values tell which file it is.
std::string one_frame(int tag) { return "[test]\n" + std::to_string(tag) + "e-3\n-" + std::to_string(tag) + "e-3\n"; }

// Every file of the kit but the pedal hat's, and of those the first pedal_files; each file
// tagged with its index in its load order (the cymbals' from 100).
void write_kit(const std::filesystem::path& folder, int pedal_files)
{
    for (std::size_t k = 0; k < kKitLoadOrder.size(); ++k)
        write_file(folder / kKitLoadOrder[k].file_name, one_frame(static_cast<int>(k) + 1));
    for (std::size_t k = 0; k < kCymbalLoadOrder.size(); ++k) {
        const kit_entry& e = kCymbalLoadOrder[k];
        if (e.which == drum::hihat_pedal && e.variant > pedal_files) continue;
        write_file(folder / e.file_name, one_frame(100 + static_cast<int>(k)));
    }
}

TEST(PedalHatFiles, PlayWhereTheKitHasAllFiveAndElseTheClosedHatsAreLoadedInTheirPlace)
{
    for (const int pedal_files : {0, 4, 5}) {
        const temp_dir dir;
        write_kit(dir.path(), pedal_files);
        const bool own = pedal_files == kVariantsPerDrum;
        EXPECT_EQ(sounding_voice(dir.path(), drum::hihat_pedal), own ? drum::hihat_pedal : drum::hihat_closed)
            << pedal_files;
        // Riding, the closed hat is not otherwise played: its files come in for the pedal's.
        const std::vector<drum> needed = cymbals_needed(true, true, true);
        const std::vector<drum> load = cymbals_to_load(dir.path(), needed);
        EXPECT_EQ(load, (std::vector<drum>{drum::crash, drum::ride, own ? drum::hihat_pedal : drum::hihat_closed}));
        EXPECT_TRUE(missing_cymbal_files(dir.path(), needed).empty()) << pedal_files;

        std::array<sample, kKitFiles> kit;
        std::array<sample_file_report, kKitFiles> reports;
        std::array<sample, kCymbalKitFiles> cymbals;
        std::array<sample_file_report, kCymbalKitFiles> cymbal_reports;
        kit_load(kit, reports, dir.path(), cymbals, cymbal_reports, load).wait([](int) {});
        const std::array<const sample*, kVariantsPerDrum> pedal =
            cymbal_variants(cymbals, sounding_voice(dir.path(), drum::hihat_pedal));
        const int first = first_cymbal_variant(own ? drum::hihat_pedal : drum::hihat_closed);
        for (int v = 0; v < kVariantsPerDrum; ++v) {
            ASSERT_EQ(pedal[static_cast<std::size_t>(v)]->left.size(), 1u) << pedal_files << " variant " << v + 1;
            EXPECT_FLOAT_EQ(pedal[static_cast<std::size_t>(v)]->left[0], (100 + first + v) * 1e-3f)
                << pedal_files << " variant " << v + 1;
        }
        // The open hat is not played riding, and stays unread.
        EXPECT_TRUE(cymbals[static_cast<std::size_t>(first_cymbal_variant(drum::hihat_open))].left.empty());
    }
}

TEST(PedalHatFiles, AreNeverAskedForButTheClosedHatsAreWhereTheyStandIn)
{
    const temp_dir dir;
    write_kit(dir.path(), 2);
    for (int v = 1; v <= kVariantsPerDrum; ++v)
        std::filesystem::remove(dir / ("V_0" + std::to_string(v) + "_hihat_closed.txt"));
    const std::vector<std::string> riding = missing_cymbal_files(dir.path(), cymbals_needed(true, true, true));
    EXPECT_EQ(riding, (std::vector<std::string>{"V_01_hihat_closed.txt", "V_02_hihat_closed.txt",
                                                "V_03_hihat_closed.txt", "V_04_hihat_closed.txt",
                                                "V_05_hihat_closed.txt"}));
    EXPECT_TRUE(missing_cymbal_files(dir.path(), cymbals_needed(true, true)).empty());
    // With all five of its own, the pedal hat needs nothing of the closed hat's.
    write_kit(dir.path(), 5);
    for (int v = 1; v <= kVariantsPerDrum; ++v)
        std::filesystem::remove(dir / ("V_0" + std::to_string(v) + "_hihat_closed.txt"));
    EXPECT_TRUE(missing_cymbal_files(dir.path(), cymbals_needed(true, true, true)).empty());
}

}  // namespace
