// Whole runs with cymbals: the five drums exactly as without them, the cymbals' MIDI notes and
// stems, the grooves applied to them, and the refusal of a kit that lacks them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <smf.h>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

#include "score/drum_kit.h"
#include "settings/command_line.h"
#include "settings/drumdice_run.h"
#include "styles/styles.h"
#include "test_support.h"
#include "written_files.h"

namespace {

using test_support::load_midi;
using test_support::read_file;
using test_support::read_float_wav;
using test_support::scripted_input;
using test_support::temp_dir;
using test_support::working_dir;
using test_support::write_file;

// A kit file of frames frames whose values, scaled by value, ramp down to nothing.
std::string kit_text(int frames, double value)
{
    std::ostringstream text;
    text << "[test kit]\n";
    for (int f = 0; f < frames; ++f) {
        const double v = value * (frames - f) / frames;
        text << v << '\n' << -0.5 * v << '\n';
    }
    return text.str();
}

// Short drums, each file its own level; a closed hat of 300 frames, an open one and a crash
// that ring on, a ride of 3000.
void write_cymbal_kit(const std::filesystem::path& dir, bool with_cymbals = true)
{
    int k = 0;
    for (const kit_entry& e : kKitLoadOrder) write_file(dir / e.file_name, kit_text(40, 0.05 + 0.01 * k++));
    if (!with_cymbals) return;
    for (const kit_entry& e : kCymbalLoadOrder) {
        const int frames = e.which == drum::hihat_closed ? 300
                           : e.which == drum::hihat_open ? 20000
                           : e.which == drum::crash      ? 90000
                                                         : 3000;
        write_file(dir / e.file_name, kit_text(frames, 0.1 + 0.02 * e.variant));
    }
}

run_options cymbal_options(bool cymbals, bool ride, bool midi = true, bool stems = true)
{
    run_options options;
    options.midi = midi;
    options.stems = stems;
    options.cymbals = cymbals;
    options.ride = ride;
    return options;
}

struct cymbal_run {
    temp_dir dir;
    std::string out, err;
    int status = -1;
    cymbal_run(unsigned seed, const std::string& answers, const run_options& options, bool kit_cymbals = true)
    {
        write_cymbal_kit(dir.path(), kit_cymbals);
        const working_dir here(dir.path());
        scripted_input input(answers);
        std::ostringstream o, e;
        status = run_drumdice(input.in(), o, e, seed, options);
        out = o.str();
        err = e.str();
    }
};

struct note {
    long tick;
    int status, key, velocity;
    bool operator==(const note&) const = default;
};

// A MIDI track's name and its note-ons; track 1 is the conductor.
struct midi_track {
    std::string name;
    std::vector<note> notes;
};

std::vector<midi_track> read_midi(const std::filesystem::path& path)
{
    const auto smf = load_midi(path);
    std::vector<midi_track> tracks;
    if (!smf) return tracks;
    for (int t = 2; t <= smf->number_of_tracks; ++t) {
        smf_track_t* track = smf_get_track_by_number(smf.get(), t);
        midi_track read;
        smf_event_t* event;
        while ((event = smf_track_get_next_event(track)) != nullptr) {
            if (smf_event_is_textual(event)) {
                char* text = smf_event_extract_text(event);
                read.name = text != nullptr ? text : "";
                free(text);
            } else if (!smf_event_is_metadata(event) && (event->midi_buffer[0] & 0xF0) == 0x90) {
                read.notes.push_back({static_cast<long>(event->time_pulses), event->midi_buffer[0],
                                      event->midi_buffer[1], event->midi_buffer[2]});
            }
        }
        tracks.push_back(read);
    }
    return tracks;
}

// The console text less what the cymbals add: the ninth prompt, the time-keepers' and the
// pedal's rows and the summary's frame count, which their ringing may raise.
std::string without_cymbal_text(const std::string& out)
{
    std::string text = out;
    const std::string ninth = "Hi-hats-----density (0-100%):";
    if (const std::size_t at = text.find(ninth); at != std::string::npos) text.erase(at, ninth.size());
    std::istringstream lines(text);
    std::string line, kept;
    while (std::getline(lines, line))
        if (!line.starts_with("Hi-Hat   :") && !line.starts_with("Ride     :") && !line.starts_with("Pedal Hat:") &&
            !line.starts_with(" DataSize:"))
            kept += line + "\n";
    return kept;
}

constexpr const char* kAnswers = "groove\n140 2 2 3 70 60 55\n";
constexpr const char* kDrumStems[] = {"kick", "tom1", "tom2", "floor", "snare"};

}  // namespace

TEST(CymbalRun, LeavesTheFiveDrumsPatternsTimingsVariantsNotesAndStemsAsTheyAre)
{
    // Random thinning, and a learned style's grooves with their velocities and offsets.
    for (const auto& [seed, style_name] : {std::pair{31u, "random"}, std::pair{2024u, "random"}, std::pair{31u, "funk"},
                                           std::pair{7u, "afrobeat"}}) {
        SCOPED_TRACE(std::string(style_name) + " seed " + std::to_string(seed));
        const auto options = [&](bool cymbals, bool ride) {
            run_options o = cymbal_options(cymbals, ride);
            o.groove = *parse_style(style_name);
            // As the command line resolves a style: on sixteenths, its drummers' feet on the hi-hat.
            o.measure.sixteenths = o.groove.learned();
            o.pedal_hat = o.groove.learned() && cymbals;
            return o;
        };
        const cymbal_run plain(seed, kAnswers, options(false, false));
        ASSERT_EQ(plain.status, 0) << plain.err;
        const std::vector<midi_track> plain_midi = read_midi(plain.dir / "groove.mid");
        ASSERT_EQ(plain_midi.size(), 5u);
        for (const bool ride : {false, true}) {
            const cymbal_run with(seed, std::string(kAnswers) + "80\n", options(true, ride));
            ASSERT_EQ(with.status, 0) << with.err;
            // Nothing but what the run without cymbals says (a note on a tempo outside the style's).
            EXPECT_EQ(with.err, plain.err);
            EXPECT_EQ(without_cymbal_text(with.out), without_cymbal_text(plain.out)) << "ride " << ride;

            // The cymbals' tracks follow the drums': the time-keepers, the crash, a style's pedal.
            const std::vector<midi_track> midi = read_midi(with.dir / "groove.mid");
            ASSERT_GE(midi.size(), 7u);
            for (std::size_t d = 0; d < 5; ++d) {
                EXPECT_EQ(midi[d].name, plain_midi[d].name);
                EXPECT_TRUE(midi[d].notes == plain_midi[d].notes) << "MIDI track of " << midi[d].name;
            }
            // Each drum's stem sample for sample, grown only by the silence where the cymbals ring on.
            for (const char* stem : kDrumStems) {
                const std::string name = std::string("groove-") + stem + ".wav";
                const std::vector<float> before = read_float_wav(plain.dir / name);
                const std::vector<float> after = read_float_wav(with.dir / name);
                ASSERT_FALSE(before.empty()) << name;
                ASSERT_GE(after.size(), before.size()) << name;
                EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << name;
                EXPECT_TRUE(std::all_of(after.begin() + static_cast<long>(before.size()), after.end(),
                                        [](float v) { return v == 0.0f; }))
                    << name;
            }
        }
    }
}

TEST(CymbalRun, PrintsTheTimeKeepersRowsUnderTheSnaresInBothBlocks)
{
    for (const bool ride : {false, true}) {
        const cymbal_run run(5, "beat\n120 1 1 1 0 0 0 50\n", cymbal_options(true, ride, false, false));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string row = std::string(ride ? "Ride     :" : "Hi-Hat   :") + "F F F F \n";
        EXPECT_NE(run.out.find("Snares------density (0-100%):Hi-hats-----density (0-100%):\nBass Drum:"),
                  std::string::npos);
        EXPECT_NE(run.out.find("Snare    :        \n" + row + "\nFill data:\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Snare    :        \n" + row + "\n\nBuilding"), std::string::npos) << run.out;
    }
}

TEST(CymbalRun, PlaysTheCymbalsOnTheirNotesAndTheirStemsAddUpToTheMix)
{
    // Three blocks of two 4/4 phrases and a fill: 48 slots, 480 ticks an eighth.
    for (const bool ride : {false, true}) {
        // Toms and snare seldom strike, so the hat keeps its strike before the fills.
        const cymbal_run run(8, "groove\n140 2 2 3 70 10 10 100\n", cymbal_options(true, ride));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<midi_track> midi = read_midi(run.dir / "groove.mid");
        ASSERT_EQ(midi.size(), 7u);
        // The voices' order: the drums, the hi-hat, the crash, the ride.
        const midi_track& keeper = ride ? midi[6] : midi[5];
        const midi_track& crash = ride ? midi[5] : midi[6];
        EXPECT_EQ(keeper.name, ride ? "Ride" : "Hi-hat");
        EXPECT_EQ(crash.name, "Crash");
        ASSERT_EQ(crash.notes.size(), 3u) << "slot 0 and after each fill but the last";
        for (std::size_t b = 0; b < 3; ++b) {
            EXPECT_EQ(crash.notes[b].status, 0x99) << "channel 10";
            EXPECT_EQ(crash.notes[b].key, 49);
            EXPECT_NEAR(crash.notes[b].tick, static_cast<long>(b) * 48 * 480, 30);
        }
        int open = 0;
        for (const note& n : keeper.notes) {
            EXPECT_EQ(n.status, 0x99);
            if (ride) {
                EXPECT_EQ(n.key, 51);
            } else {
                EXPECT_TRUE(n.key == 42 || n.key == 46) << n.key;
                if (n.key == 46) {
                    ++open;
                    // The last off-beat before a fill: slot 31 of each 48-slot block.
                    EXPECT_EQ((n.tick + 240) / 480 % 48, 31) << n.tick;
                }
            }
            for (const note& c : crash.notes) EXPECT_GT(std::labs(n.tick - c.tick), 240) << "the hat rests at a crash";
        }
        EXPECT_EQ(open, ride ? 0 : 3) << "one open hat before each fill";

        const std::vector<std::string> stems =
            ride ? std::vector<std::string>{"kick", "tom1", "tom2", "floor", "snare", "crash", "ride"}
                 : std::vector<std::string>{"kick", "tom1", "tom2", "floor", "snare", "hihat", "crash"};
        EXPECT_NE(std::filesystem::exists(run.dir / "groove-hihat.wav"), ride);
        EXPECT_EQ(std::filesystem::exists(run.dir / "groove-ride.wav"), ride);
        SF_INFO info{};
        SNDFILE* file = sf_open((run.dir / "groove.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> pcm(static_cast<std::size_t>(info.frames * 2));
        sf_readf_short(file, pcm.data(), info.frames);
        sf_close(file);
        std::vector<double> sum(pcm.size(), 0.0);
        for (const std::string& stem : stems) {
            const std::vector<float> values = read_float_wav(run.dir / ("groove-" + stem + ".wav"));
            ASSERT_EQ(values.size(), pcm.size()) << stem;
            for (std::size_t i = 0; i < values.size(); ++i) sum[i] += values[i];
        }
        // The 16-bit file is the mix clamped, times 32767, truncated.
        for (std::size_t i = 0; i < sum.size(); ++i)
            ASSERT_NEAR(std::clamp(sum[i], -1.0, 1.0) * 32767.0, pcm[i], 1.001) << "value " << i;
    }
}

TEST(CymbalRun, SwingsMetersAndLoopsTheCymbalsAsTheDrums)
{
    run_options straight = cymbal_options(true, false, true, false);
    run_options swung = straight;
    swung.swing = 75.0;
    const cymbal_run a(12, "groove\n120 2 1 1 50 50 50 100\n", straight);
    const cymbal_run b(12, "groove\n120 2 1 1 50 50 50 100\n", swung);
    ASSERT_EQ(b.status, 0) << b.err;
    const std::vector<midi_track> before = read_midi(a.dir / "groove.mid");
    const std::vector<midi_track> after = read_midi(b.dir / "groove.mid");
    ASSERT_EQ(after.size(), 7u);
    ASSERT_EQ(after[5].notes.size(), before[5].notes.size());
    int odd = 0;
    for (std::size_t k = 0; k < before[5].notes.size(); ++k) {
        const long slot = (before[5].notes[k].tick + 240) / 480;
        EXPECT_NEAR(after[5].notes[k].tick - before[5].notes[k].tick, slot % 2 == 1 ? 240 : 0, 1) << slot;
        odd += slot % 2 == 1;
    }
    EXPECT_GT(odd, 0);

    run_options looped = cymbal_options(true, false, true, true);
    looped.loop = true;
    looped.measure = meter{7, 8};
    const cymbal_run loop(3, "groove\n150 1 2 2 50 50 50 60\n", looped);
    ASSERT_EQ(loop.status, 0) << loop.err;
    EXPECT_NE(loop.out.find("Number of measures (7/8) in drum phrase:"), std::string::npos);
    // 2 blocks of 3 measures of 7 eighths; 8820 frames an eighth at 150.
    const std::size_t frames = 2 * 3 * 7 * 8820;
    for (const char* stem : {"kick", "hihat", "crash"})
        EXPECT_EQ(read_float_wav(loop.dir / (std::string("groove-") + stem + ".wav")).size(), 2 * frames) << stem;
    for (const midi_track& t : read_midi(loop.dir / "groove.mid"))
        for (const note& n : t.notes) EXPECT_LT(n.tick, 42 * 480) << t.name;
}

TEST(CymbalRun, LeavesCymbalFilesUnreadWithoutTheOptionAndReportsTheDamagedOnesWithIt)
{
    const temp_dir dir;
    write_cymbal_kit(dir.path());
    write_file(dir / "V_02_crash.txt", "[damaged]\n0.1\nnot a number\n");
    const working_dir here(dir.path());
    for (const bool cymbals : {false, true}) {
        scripted_input input(std::string("beat\n120 1 1 1 50 50 50") + (cymbals ? " 50\n" : "\n"));
        std::ostringstream out, err;
        ASSERT_EQ(run_drumdice(input.in(), out, err, 1, cymbal_options(cymbals, false, false, false)), 0);
        EXPECT_EQ(err.str().find("V_02_crash.txt") != std::string::npos, cymbals) << err.str();
    }
}

namespace {

struct refusal_case {
    const char* what;
    bool ride;
    std::vector<std::string> removed;  // cymbal files taken out of a full kit
    std::vector<std::string> named;    // the missing files the message names
    bool pedal = false;                // a style's run, which plays the pedal hi-hat
    const char* says = "";             // and what the message says the run needs
    const char* imports = "";          // the options of the cymbals that drumdice-kit import would add
    const char* form = nullptr;        // a song's form, which plays the cymbals without --cymbals
};

class KitRefusal : public ::testing::TestWithParam<refusal_case> {};

}  // namespace

TEST_P(KitRefusal, AsksNothingWritesNothingAndNamesTheMissingFilesAndTheCommand)
{
    const refusal_case& c = GetParam();
    const temp_dir dir;
    write_cymbal_kit(dir.path());
    for (const std::string& name : c.removed) std::filesystem::remove(dir / name);
    const auto files_before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    const working_dir here(dir.path());
    scripted_input input(std::string(kAnswers) + "50\n");
    std::ostringstream out, err;
    run_options options = cymbal_options(true, c.ride);
    options.pedal_hat = c.pedal;
    if (c.form != nullptr) {
        options = cymbal_options(false, c.ride);
        options.groove = *parse_style("rock");
        apply_form(options, c.form);
    }
    EXPECT_EQ(run_drumdice(input.in(), out, err, 1, options), 1) << c.what;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "") << c.what;
    for (const std::string& name : c.named) EXPECT_NE(err.str().find(name), std::string::npos) << c.what << ": " << name;
    EXPECT_NE(err.str().find("drumdice-kit synth DIR"), std::string::npos) << err.str();
    // Or the user's own drums with cymbals, as drumdice-kit import takes them: every drum and the cymbals lacked.
    EXPECT_NE(err.str().find(std::string("build a kit of your recordings with 'drumdice-kit import DIR --kick FILE... "
                                         "--snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...") +
                             c.imports + "'."),
              std::string::npos)
        << err.str();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), files_before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Kits, KitRefusal,
    ::testing::Values(
        refusal_case{"no open hat", false, {"V_01_hihat_open.txt", "V_02_hihat_open.txt", "V_03_hihat_open.txt",
                                            "V_04_hihat_open.txt", "V_05_hihat_open.txt"},
                     {"V_01_hihat_open.txt", "V_05_hihat_open.txt"}, false, "", " --hihat-open FILE..."},
        refusal_case{"one crash variant", false, {"V_03_crash.txt"}, {"V_03_crash.txt"}, false, "", " --crash FILE..."},
        refusal_case{"no ride for --ride", true, {"V_01_ride.txt", "V_04_ride.txt"}, {"V_01_ride.txt", "V_04_ride.txt"},
                     false, "", " --ride FILE..."},
        refusal_case{"no crash for --ride", true, {"V_05_crash.txt"}, {"V_05_crash.txt"}, false,
                     "--cymbals --ride needs the crash and ride files, and", " --crash FILE..."},
        refusal_case{"no hats nor crash", false,
                     {"V_01_hihat_closed.txt", "V_02_hihat_open.txt", "V_03_crash.txt"},
                     {"V_01_hihat_closed.txt", "V_02_hihat_open.txt", "V_03_crash.txt"}, false, "",
                     " --hihat-closed FILE... --hihat-open FILE... --crash FILE..."},
        refusal_case{"no pedal nor closed hat for --ride with a style", true,
                     {"V_01_hihat_pedal.txt", "V_02_hihat_pedal.txt", "V_03_hihat_pedal.txt",
                      "V_04_hihat_pedal.txt", "V_05_hihat_pedal.txt", "V_02_hihat_closed.txt"},
                     {"V_02_hihat_closed.txt"}, true,
                     "needs the crash and ride files and the pedal hi-hat's (or the closed hi-hat's in their "
                     "place), and the kit in this folder lacks 1 of them: V_02_hihat_closed.txt.",
                     " --hihat-closed FILE..."},
        refusal_case{"no ride for a song's --ride", true, {"V_02_ride.txt"}, {"V_02_ride.txt"}, true,
                     "drumdice: --form --ride needs the crash and ride files", " --ride FILE...", "verse 4"}));

TEST(CymbalRun, PlaysWithoutTheFilesItDoesNotNeed)
{
    // --ride needs no hats; without --ride no ride; without --cymbals none.
    const struct {
        bool cymbals, ride;
        std::vector<drum> removed;
    } cases[] = {{true, true, {drum::hihat_closed, drum::hihat_open}},
                 {true, false, {drum::ride}},
                 {false, false, {drum::hihat_closed, drum::hihat_open, drum::crash, drum::ride}}};
    for (const auto& c : cases) {
        const temp_dir dir;
        write_cymbal_kit(dir.path());
        for (const kit_entry& e : kCymbalLoadOrder)
            if (std::find(c.removed.begin(), c.removed.end(), e.which) != c.removed.end())
                std::filesystem::remove(dir / e.file_name);
        const working_dir here(dir.path());
        scripted_input input(std::string(kAnswers) + (c.cymbals ? "50\n" : ""));
        std::ostringstream out, err;
        EXPECT_EQ(run_drumdice(input.in(), out, err, 1, cymbal_options(c.cymbals, c.ride)), 0) << err.str();
        EXPECT_EQ(err.str(), "");
    }
}

TEST(CymbalRun, APedalHatRunLoadsItsFilesOrTheClosedHatsAndAddsItsTrackAndStem)
{
    for (const bool own_files : {true, false}) {
        const temp_dir dir;
        write_cymbal_kit(dir.path());
        // A damaged pedal file is named only by a run that plays the pedal hat; without its
        // own five files, the closed hat's play, and none of the pedal's is read.
        write_file(dir / "V_03_hihat_pedal.txt", "[damaged]\n0.1\nnot a number\n");
        if (!own_files) std::filesystem::remove(dir / "V_05_hihat_pedal.txt");
        const working_dir here(dir.path());
        for (const bool pedal : {false, true}) {
            run_options options = cymbal_options(true, true);
            options.pedal_hat = pedal;
            scripted_input input(std::string(kAnswers) + "50\n");
            std::ostringstream out, err;
            ASSERT_EQ(run_drumdice(input.in(), out, err, 1, options), 0) << err.str();
            EXPECT_EQ(err.str().find("V_03_hihat_pedal.txt") != std::string::npos, pedal && own_files) << err.str();
            EXPECT_EQ(std::filesystem::exists(dir / "groove-hihat-pedal.wav"), pedal);
            const std::vector<midi_track> midi = read_midi(dir / "groove.mid");
            ASSERT_EQ(midi.size(), pedal ? 8u : 7u);
            EXPECT_EQ(midi.back().name, pedal ? "Pedal hi-hat" : "Ride");
            std::filesystem::remove(dir / "groove-hihat-pedal.wav");
        }
    }
}

TEST(CymbalRun, APedalHatRunWithStemsLeavesRoomInTheNameForItsLongerStem)
{
    const temp_dir dir;
    write_cymbal_kit(dir.path());
    const working_dir here(dir.path());
    // 199 characters at most with the longest ending: "-hihat-pedal.wav" is 16 long, "-floor.wav" 10.
    const std::string name(199 - 10, 'n');
    for (const bool pedal : {false, true}) {
        run_options options = cymbal_options(true, false, false, true);
        options.pedal_hat = pedal;
        scripted_input input(name + "\nshort\n140 2 2 3 70 60 55 50\n");
        std::ostringstream out, err;
        ASSERT_EQ(run_drumdice(input.in(), out, err, 1, options), 0) << err.str();
        EXPECT_EQ(err.str().find("with \"-hihat-pedal.wav\" the file name may have at most 199") != std::string::npos,
                  pedal)
            << err.str();
        EXPECT_EQ(std::filesystem::exists(dir / (name + ".wav")), !pedal);
        EXPECT_EQ(std::filesystem::exists(dir / "short.wav"), pedal);
        std::filesystem::remove(dir / (name + ".wav"));
    }
}

TEST(CymbalOptions, RideNeedsCymbalsAndBothAreOffByDefault)
{
    const struct {
        std::vector<const char*> args;
        bool runs, cymbals, ride;
    } cases[] = {{{}, true, false, false},
                 {{"--cymbals"}, true, true, false},
                 {{"--cymbals", "--ride"}, true, true, true},
                 {{"--ride", "--cymbals", "--loop"}, true, true, true},
                 {{"--ride"}, false, false, false}};
    for (const auto& c : cases) {
        std::vector<const char*> argv{"drumdice"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::ostringstream out, err;
        const command_line parsed = parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
        ASSERT_EQ(parsed.run.has_value(), c.runs) << err.str();
        if (!c.runs) {
            EXPECT_EQ(parsed.exit_status, 2);
            EXPECT_NE(err.str().find("--cymbals"), std::string::npos) << err.str();
            continue;
        }
        EXPECT_EQ(parsed.run->cymbals, c.cymbals);
        EXPECT_EQ(parsed.run->ride, c.ride);
        EXPECT_FALSE(parsed.run->pedal_hat);
    }
}

TEST(CymbalProgram, ExitsOneBeforeAnyQuestionWithAKitOfDrumsAloneAndTwoForRideAlone)
{
    const temp_dir dir;
    write_cymbal_kit(dir.path(), false);
    const auto refused = test_support::run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50 50\n", dir.path(), "",
                                                   "--cymbals --midi --stems");
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("V_01_hihat_closed.txt"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("drumdice-kit synth DIR"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "beat.wav"));

    const auto mistaken = test_support::run_program(DRUMDICE_BINARY, "", dir.path(), "", "--ride");
    EXPECT_EQ(mistaken.exit_status, 2);
    EXPECT_EQ(mistaken.out, "");

    const auto plain = test_support::run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50\n", dir.path());
    EXPECT_EQ(plain.exit_status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
}

TEST(CymbalProgram, RunsWithMidiAndStemsUnderAnAddressSpaceLimitOf256MiB)
{
    // The limit many containers set, with the default kit: each loading thread's own malloc
    // arena would reserve 64 MiB of address space (128 while it is made) on top of the run's.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory";
#elif !defined(DRUMDICE_DEFAULT_KIT)
    GTEST_SKIP() << "this build makes no default kit";
#else
    const temp_dir dir;
    const auto result =
        test_support::run_program(DRUMDICE_BINARY, "beat\n120 2 2 2 50 50 50 50\n", dir.path(), "ulimit -v 262144;",
                                  "--cymbals --midi --stems --seed 3 --kit '" DRUMDICE_DEFAULT_KIT "'");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err.find("out of memory"), std::string::npos) << result.err;
    for (const char* name : {"beat.wav", "beat.mid", "beat-hihat.wav", "beat-crash.wav"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
#endif
}
