// Whole runs: the driver in-process against an independent model of the draws, and the built
// program as a user meets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <limits>
#include <optional>
#include <cmath>
#include <memory>
#include <smf.h>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

#include "output/drum_midi.h"
#include "settings/drumdice_run.h"
#include "test_support.h"
#include "written_files.h"

namespace {

using test_support::load_midi;
using test_support::read_file;
using test_support::read_float_wav;
using test_support::run_program;
using test_support::scripted_input;
using test_support::temp_dir;
using test_support::working_dir;
using test_support::write_file;

// Drum order everywhere but loading and rendering: bass, tom 1, tom 2, floor tom, snare.
constexpr int kBass = 0, kTom1 = 1, kTom2 = 2, kFloor = 3, kSnare = 4;

// The kit's files by drum (in drum order) and variant.
const char* const kKitNames[5][5] = {
    {"V_23_kick_big_amb.txt", "V_24_kick_big_amb.txt", "V_25_kick_big_amb.txt", "V_26_kick_big_amb.txt",
     "V_27_kick_big_amb.txt"},
    {"V_04Tom_1.txt", "V_05Tom_1.txt", "V_06Tom_1.txt", "V_07Tom_1.txt", "V_08Tom_1.txt"},
    {"V_04Tom_2.txt", "V_05Tom_2.txt", "V_06Tom_2.txt", "V_07Tom_2.txt", "V_08Tom_2.txt"},
    {"V_04Floor_tom.txt", "V_05Floor_tom.txt", "V_06Floor_tom.txt", "V_07Floor_tom.txt", "V_08Floor_tom.txt"},
    {"V26_snare_tight.txt", "V52_snare_tight.txt", "V40_snare_tight.txt", "V45_snare_tight.txt",
     "V48_snare_tight.txt"}};

const char* const kPrompts =
    "Name this file:Tempo (BPM):Number of measures (4/4) in drum phrase:"
    "Number of phrase repetitions before drum fill:Number of complete phrase repetitions in track:"
    "Bass drums--density (0-100%):Toms--------density (0-100%):Snares------density (0-100%):";

// A kit in drum order, five variants a drum; left may hold one value more than right.
struct test_kit {
    std::vector<float> left[5][5], right[5][5];
    bool missing[5][5] = {};
};

// Each variant is two frames whose values say which drum and variant it is.
float kit_value(int drum, int variant, int frame, bool right)
{
    return static_cast<float>((drum * 5 + variant + 1) * (right ? -0.01 : 0.01) * (frame + 1));
}

test_kit two_frame_kit()
{
    test_kit kit;
    for (int d = 0; d < 5; ++d)
        for (int v = 0; v < 5; ++v)
            for (int f = 0; f < 2; ++f) {
                kit.left[d][v].push_back(kit_value(d, v, f, false));
                kit.right[d][v].push_back(kit_value(d, v, f, true));
            }
    return kit;
}

// Hits that ring over the next ones and past the track's end, an odd value count,
// a not-a-number value (played as 0.0), an empty file and a missing one.
test_kit awkward_kit()
{
    test_kit kit = two_frame_kit();
    const auto ring = [](std::size_t frames, float scale) {
        std::vector<float> values(frames);
        for (std::size_t f = 0; f < frames; ++f) values[f] = scale * static_cast<float>((f * 7919) % 2001) / 1000.0f;
        return values;
    };
    kit.left[kBass][0] = ring(30000, 0.5f);
    kit.right[kBass][0] = ring(30000, -0.3f);
    kit.left[kFloor][2] = ring(300000, 0.2f);  // longer than the 5-second tail
    kit.right[kFloor][2] = ring(300000, 0.1f);
    kit.left[kSnare][1].push_back(0.9f);  // a value with no right partner
    kit.left[kTom1][3][1] = std::numeric_limits<float>::quiet_NaN();
    kit.left[kTom2][4].clear();
    kit.right[kTom2][4].clear();
    kit.missing[kTom2][1] = true;
    return kit;
}

// A kit value as drumdice plays it: past ±1000 kept at the bound, not a number read as 0.0.
float played(float value)
{
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, -1000.0f, 1000.0f);
}

void write_kit(const temp_dir& dir, const test_kit& kit = two_frame_kit())
{
    for (int d = 0; d < 5; ++d)
        for (int v = 0; v < 5; ++v) {
            if (kit.missing[d][v]) continue;
            std::ostringstream text;
            text << "[test kit]\n";
            text.precision(9);
            const std::vector<float>& left = kit.left[d][v];
            const std::vector<float>& right = kit.right[d][v];
            for (std::size_t f = 0; f < left.size(); ++f) {
                text << left[f] << '\n';
                if (f < right.size()) text << right[f] << '\n';
            }
            write_file(dir / kKitNames[d][v], text.str());
        }
}

// Options set one by one, so that options added later keep their defaults here.
run_options options_with(std::optional<std::uint32_t> seed, bool midi, bool stems)
{
    run_options options;
    options.seed = seed;
    options.midi = midi;
    options.stems = stems;
    return options;
}

struct answers {
    int bpm, measures, phrase_reps, complete_reps, bass, toms, snare;
};

// What a run should print and write, worked out straight from the rules, draw by draw.
struct expected_run {
    std::string patterns_text;
    std::vector<short> pcm;              // interleaved
    std::vector<float> mix;              // interleaved, before the 16-bit conversion
    std::vector<long> starts[5];         // each drum's hits, in drum order
};

// The groove of a run: a measure's beats as a mask ('x' a beat, one character a slot), the
// swing in percent, and whether the files loop.
struct groove {
    std::string beats = "x x x x ";
    double swing = 50.0;
    bool loop = false;
};

expected_run model_run(unsigned seed, const answers& a, const test_kit& kit = two_frame_kit(), const groove& g = {})
{
    std::srand(seed);
    const std::size_t per_measure = g.beats.size();
    const std::size_t slots = static_cast<std::size_t>(a.measures) * per_measure;
    std::string phrase[5], fill[5];
    for (int d = 0; d < 5; ++d) phrase[d] = fill[d] = std::string(slots, "ABCDE"[d]);
    for (std::string* bass : {&phrase[kBass], &fill[kBass]})
        for (std::size_t i = 0; i < slots; ++i)
            if (g.beats[i % per_measure] != 'x') (*bass)[i] = ' ';
    const int density[5] = {a.bass, a.toms, a.toms, a.toms, a.snare};
    for (std::string* set : {phrase, fill})
        for (int d = 0; d < 5; ++d) {
            std::string& p = set[d];
            const long target = static_cast<long>(density[d]) * static_cast<long>(slots) / 100;
            const auto strikes = [&] { return static_cast<long>(slots) - static_cast<long>(std::count(p.begin(), p.end(), ' ')); };
            while (strikes() > target) p[static_cast<std::size_t>(std::rand()) % slots] = ' ';
        }
    for (std::string* set : {phrase, fill})
        for (std::size_t i = 0; i < slots; ++i) {
            const auto strikes = [&] { return (set[1][i] != ' ') + (set[2][i] != ' ') + (set[3][i] != ' ') + (set[4][i] != ' '); };
            while (strikes() > 2) set[1 + std::rand() % 4][i] = ' ';
        }

    expected_run run;
    const char* const labels[5] = {"Bass Drum:", "Tom1     :", "Tom2     :", "Floor Tom:", "Snare    :"};
    run.patterns_text = "\n";
    for (int d = 0; d < 5; ++d) run.patterns_text += labels[d] + phrase[d] + "\n";
    run.patterns_text += "\nFill data:\n";
    for (int d = 0; d < 5; ++d) run.patterns_text += labels[d] + fill[d] + "\n";

    const long block = static_cast<long>(slots) * (a.phrase_reps + 1);
    const long length = block * a.complete_reps;
    const float bps = static_cast<float>(a.bpm / 60.0);
    const float duration = static_cast<float>((static_cast<double>(length) / 2.0) / static_cast<double>(bps));
    const long frames = static_cast<long>((static_cast<double>(duration) + 5.0) * 44100.0);
    const long per_slot = static_cast<long>(44100.0 / (2.0 * bps));
    const long jitter = per_slot / 15;
    const long swing_delay = static_cast<long>(std::floor((g.swing - 50.0) / 50.0 * static_cast<double>(per_slot) + 0.5));

    // Whole tracks, rendered bass, tom 1, tom 2, snare, floor tom.
    const auto n_frames = static_cast<std::size_t>(frames);
    std::vector<float> track_left[5], track_right[5];
    for (int d : {kBass, kTom1, kTom2, kSnare, kFloor}) {
        track_left[d].assign(n_frames, 0.0f);
        track_right[d].assign(n_frames, 0.0f);
        for (long n = 0; n < length; ++n) {
            const long p = n % block;
            const char c = p < static_cast<long>(slots) * a.phrase_reps ? phrase[d][static_cast<std::size_t>(p % static_cast<long>(slots))]
                                                                         : fill[d][static_cast<std::size_t>(p - static_cast<long>(slots) * a.phrase_reps)];
            if (c == ' ') continue;
            long start = 0;
            const long nominal = n * per_slot + (n % 2 == 1 ? swing_delay : 0);
            if (n != 0) start = static_cast<long>((std::rand() % 100 / 100.0) * jitter - jitter / 2.0 + nominal);
            const int variant = std::rand() % 5;
            if (start < frames) run.starts[d].push_back(start);
            if (kit.missing[d][variant]) continue;
            const std::vector<float>& l = kit.left[d][variant];
            const std::vector<float>& r = kit.right[d][variant];
            for (std::size_t f = 0; f < std::min(l.size(), r.size()) && start + static_cast<long>(f) < frames; ++f) {
                track_left[d][static_cast<std::size_t>(start) + f] += played(l[f]);
                track_right[d][static_cast<std::size_t>(start) + f] += played(r[f]);
            }
        }
    }

    // A loop: each track folded onto the slot grid's period, every frame of it in order.
    std::size_t mixed_frames = n_frames;
    if (g.loop) {
        mixed_frames = static_cast<std::size_t>(length * per_slot);
        for (int d = 0; d < 5; ++d) {
            for (std::size_t f = mixed_frames; f < n_frames; ++f) {
                track_left[d][f % mixed_frames] += track_left[d][f];
                track_right[d][f % mixed_frames] += track_right[d][f];
            }
        }
    }

    const double left_gain[5] = {0.6, 0.4, 0.4, 0.4, 0.2}, right_gain[5] = {0.6, 0.4, 0.4, 0.4, 0.3};
    std::vector<float> mix_left(mixed_frames), mix_right(mixed_frames);
    long last = g.loop ? static_cast<long>(mixed_frames) - 1 : -1;
    for (std::size_t f = 0; f < mixed_frames; ++f) {
        double l = 0.0, r = 0.0;
        for (int d = 0; d < 5; ++d) {
            l = d == 0 ? track_left[d][f] * left_gain[0] : l + track_left[d][f] * left_gain[d];
            r = d == 0 ? track_right[d][f] * right_gain[0] : r + track_right[d][f] * right_gain[d];
        }
        mix_left[f] = static_cast<float>(l);
        mix_right[f] = static_cast<float>(r);
        if (mix_left[f] != 0.0f || mix_right[f] != 0.0f) last = static_cast<long>(f);
    }
    // Clamped, times 32767 in double, truncated; not-a-number is written as silence.
    const auto to16 = [](float v) {
        return v != v ? short{0} : static_cast<short>(std::max(-1.0f, std::min(1.0f, v)) * 32767.0);
    };
    for (long f = 0; f <= last; ++f) {
        run.pcm.push_back(to16(mix_left[static_cast<std::size_t>(f)]));
        run.pcm.push_back(to16(mix_right[static_cast<std::size_t>(f)]));
        run.mix.push_back(mix_left[static_cast<std::size_t>(f)]);
        run.mix.push_back(mix_right[static_cast<std::size_t>(f)]);
    }
    return run;
}

std::string summary_text(std::size_t frames)
{
    return "Summary:\n Format: 1\n Channels: 2\n SampleRate: 44100\n ByteRate: 176400\n BlockAlign: 4\n"
           " BitsPerSample: 16\n DataSize: " + std::to_string(frames) + "\n";
}

// All a run named groove prints, from the prompts to the pause.
std::string transcript(const std::string& prompts, const std::string& patterns_text, std::size_t frames)
{
    return prompts + patterns_text +
           "\n\nBuilding completed drum lines......done.\n"
           "Loading drum samples......done.\n"
           "Rendering tracks.....done.\n"
           "Mixing tracks...done.\n"
           "creating .wav file (groove.wav)...\n" +
           summary_text(frames) + "\ndone.\nPress any key to continue . . .\n";
}

std::string answers_text(const std::string& name, const answers& a)
{
    std::ostringstream text;
    text << name << '\n' << a.bpm << ' ' << a.measures << ' ' << a.phrase_reps << '\n' << a.complete_reps << '\n'
         << a.bass << '\n' << a.toms << ' ' << a.snare << '\n';
    return text.str();
}

// Reads a WAV file with the sound-file library, not with anything of drumdice's.
std::vector<short> read_wav(const std::filesystem::path& path, SF_INFO& info)
{
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<short> pcm(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(file, pcm.data(), info.frames);
    sf_close(file);
    return pcm;
}

}  // namespace

class WholeRun : public ::testing::TestWithParam<unsigned> {};

TEST_P(WholeRun, PrintsTheTranscriptAndWritesTheModelledTrack)
{
    const unsigned seed = GetParam();
    const answers a{140, 2, 2, 2, 70, 60, 55};
    const expected_run expected = model_run(seed, a);

    const temp_dir dir;
    write_kit(dir);
    const working_dir here(dir.path());
    scripted_input input(answers_text("groove", a));
    std::ostringstream out, err;
    EXPECT_EQ(run_drumdice(input.in(), out, err, seed), 0);
    EXPECT_EQ(err.str(), "");

    const std::size_t frames = expected.pcm.size() / 2;
    EXPECT_EQ(out.str(), transcript(kPrompts, expected.patterns_text, frames));

    SF_INFO info;
    const std::vector<short> pcm = read_wav(dir / "groove.wav", info);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(static_cast<std::size_t>(info.frames), frames);
    EXPECT_TRUE(pcm == expected.pcm);
    EXPECT_EQ(std::filesystem::file_size(dir / "groove.wav"), 44 + 4 * frames);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeRun, ::testing::Values(1u, 2024u, 987654321u));

class AwkwardKitRun : public ::testing::TestWithParam<answers> {};

TEST_P(AwkwardKitRun, WritesTheModelledTrackFromOverlappingLongOddAndMissingVariants)
{
    const answers a = GetParam();
    const test_kit kit = awkward_kit();
    const temp_dir dir;
    write_kit(dir, kit);
    const working_dir here(dir.path());
    for (unsigned seed : {3u, 41u}) {
        const expected_run expected = model_run(seed, a, kit);
        scripted_input input(answers_text("awkward", a));
        std::ostringstream out, err;
        ASSERT_EQ(run_drumdice(input.in(), out, err, seed), 0);
        EXPECT_NE(err.str().find("'V_05Tom_2.txt' cannot be opened"), std::string::npos) << err.str();
        EXPECT_NE(out.str().find(expected.patterns_text), std::string::npos);
        EXPECT_NE(out.str().find(summary_text(expected.pcm.size() / 2)), std::string::npos);

        SF_INFO info;
        const std::vector<short> pcm = read_wav(dir / "awkward.wav", info);
        ASSERT_EQ(static_cast<std::size_t>(info.frames), expected.pcm.size() / 2) << "seed " << seed;
        EXPECT_TRUE(pcm == expected.pcm) << "seed " << seed;
    }
}

// Tempo 500 packs slots of 2646 frames under the 30000-frame bass hits; the densest answers
// let every drum strike in the last slots, so the long floor tom hit runs off the end.
INSTANTIATE_TEST_SUITE_P(Answers, AwkwardKitRun,
                         ::testing::Values(answers{500, 2, 1, 2, 100, 100, 100}, answers{140, 1, 1, 1, 80, 90, 70},
                                           answers{97, 3, 2, 1, 100, 100, 100}));

TEST(WholeRun, GoesOnWithAllDensitiesZeroToAnEmptyFile)
{
    const temp_dir dir;
    write_kit(dir);
    const working_dir here(dir.path());
    scripted_input input("quiet\n120 1 1 1 0 0 0\n");
    std::ostringstream out, err;
    EXPECT_EQ(run_drumdice(input.in(), out, err, 5), 0);
    const std::string blank(8, ' ');
    EXPECT_NE(out.str().find("Bass Drum:" + blank + "\nTom1     :" + blank + "\n"), std::string::npos);
    EXPECT_NE(out.str().find(summary_text(0)), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(dir / "quiet.wav"), 44u);
}

// A run with options, in a folder of its own.
struct optioned_run {
    temp_dir dir;
    std::string out, err;
    int status = -1;
    optioned_run(unsigned seed, const answers& a, const run_options& options, const test_kit& kit = two_frame_kit())
    {
        write_kit(dir, kit);
        const working_dir here(dir.path());
        scripted_input input(answers_text("groove", a));
        std::ostringstream o, e;
        status = run_drumdice(input.in(), o, e, seed, options);
        out = o.str();
        err = e.str();
    }
};

TEST(RunOptions, LeaveTheWavFileAndTheConsoleTextAsTheyAre)
{
    const answers a{140, 2, 2, 2, 70, 60, 55};
    const optioned_run plain(77, a, run_options{});
    const optioned_run both(77, a, options_with(77u, true, true));
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, plain.out);
    EXPECT_EQ(both.err, "");
    EXPECT_EQ(read_file(both.dir / "groove.wav"), read_file(plain.dir / "groove.wav"));
    EXPECT_FALSE(std::filesystem::exists(plain.dir / "groove.mid"));
    EXPECT_FALSE(std::filesystem::exists(plain.dir / "groove-kick.wav"));
}

TEST(RunOptions, StemsLineUpWithTheMixAndAddUpToItBeforeItsConversion)
{
    const answers a{140, 2, 2, 2, 70, 60, 55};
    const expected_run expected = model_run(2024, a);
    const optioned_run run(2024, a, options_with(std::nullopt, false, true));
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<double> sum(expected.mix.size(), 0.0);
    for (const char* drum : {"kick", "tom1", "tom2", "floor", "snare"}) {
        SF_INFO info;
        const std::vector<float> stem =
            test_support::read_float_wav(run.dir / (std::string("groove-") + drum + ".wav"), &info);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT) << drum;
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 44100);
        ASSERT_EQ(stem.size(), expected.mix.size()) << drum << ": the stems end where the mix does";
        for (std::size_t i = 0; i < stem.size(); ++i) sum[i] += stem[i];
    }
    ASSERT_FALSE(expected.mix.empty());
    for (std::size_t i = 0; i < sum.size(); ++i)
        ASSERT_NEAR(sum[i], expected.mix[i], 1e-6 * (1.0 + std::fabs(expected.mix[i]))) << "value " << i;
}

// The chunk identifiers of a RIFF/WAVE file, in file order.
std::vector<std::string> riff_chunks(const std::string& bytes)
{
    std::vector<std::string> ids;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        ids.push_back(bytes.substr(at, 4));
        std::uint32_t size = 0;
        for (int b = 3; b >= 0; --b) size = size << 8 | static_cast<unsigned char>(bytes[at + 4 + b]);
        at += 8 + size + (size & 1);
    }
    return ids;
}

TEST(RunOptions, StemsOfTheSameSeedAreTheSameBytesAndCarryNoTimeOfWriting)
{
    const answers a{140, 1, 1, 1, 70, 60, 55};
    const optioned_run first(9, a, options_with(9u, false, true));
    const optioned_run second(9, a, options_with(9u, false, true));
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    for (const char* drum : {"kick", "tom1", "tom2", "floor", "snare"}) {
        const std::string name = std::string("groove-") + drum + ".wav";
        const std::string bytes = read_file(first.dir / name);
        EXPECT_EQ(bytes, read_file(second.dir / name)) << name;
        // Two runs within the same second would agree even with a time stamp: so no chunk
        // but the format, the frame count, padding and the data, none of which holds a time.
        const std::vector<std::string> chunks = riff_chunks(bytes);
        ASSERT_FALSE(chunks.empty()) << name;
        EXPECT_EQ(chunks.back(), "data") << name;
        for (const std::string& id : chunks)
            EXPECT_TRUE(id == "fmt " || id == "fact" || id == "PAD " || id == "data") << name << ": chunk " << id;
    }
}

TEST(Midi, TempoIsTheNearestWholeMicrosecondsAQuarter)
{
    const struct {
        int bpm;
        std::int32_t microseconds;
    } tempos[] = {{70, 857143},  // 857142.86: up, not down
                  {140, 428571}, {120, 500000}, {20, 3000000}, {500, 120000}, {97, 618557}, {33, 1818182}, {31, 1935484}};
    for (const auto& t : tempos) EXPECT_EQ(microseconds_per_quarter(t.bpm), t.microseconds) << t.bpm << " BPM";
}

TEST(RunOptions, MidiHoldsTheTempoAndANoteForEveryHitAtItsTick)
{
    const answers a{140, 2, 2, 2, 70, 60, 55};
    const expected_run expected = model_run(31, a);
    const optioned_run run(31, a, options_with(std::nullopt, true, false));
    ASSERT_EQ(run.status, 0) << run.err;

    const auto smf = load_midi(run.dir / "groove.mid");
    ASSERT_NE(smf, nullptr);
    EXPECT_EQ(smf->format, 1);
    EXPECT_EQ(smf->ppqn, 960);
    ASSERT_EQ(smf->number_of_tracks, 6);
    const smf_tempo_t* tempo = smf_get_tempo_by_number(smf.get(), 0);
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->microseconds_per_quarter_note, 428571);  // 60 000 000 / 140, rounded
    EXPECT_EQ(tempo->numerator, 4);
    EXPECT_EQ(tempo->denominator, 4);

    // Drum order, each with its General MIDI note.
    const int notes[5] = {36, 48, 45, 41, 38};
    for (int d = 0; d < 5; ++d) {
        smf_track_t* track = smf_get_track_by_number(smf.get(), d + 2);
        ASSERT_NE(track, nullptr);
        std::vector<long> on_ticks;
        smf_event_t* event;
        while ((event = smf_track_get_next_event(track)) != nullptr) {
            if (smf_event_is_metadata(event)) continue;
            const unsigned char* m = event->midi_buffer;
            EXPECT_EQ(m[0] & 0x0F, 9) << "channel 10";
            EXPECT_EQ(m[1], notes[d]);
            if ((m[0] & 0xF0) == 0x90) {
                EXPECT_EQ(m[2], 100);
                on_ticks.push_back(event->time_pulses);
            } else {
                EXPECT_EQ(m[0] & 0xF0, 0x80);
                ASSERT_FALSE(on_ticks.empty());
                EXPECT_EQ(event->time_pulses - on_ticks.back(), 240) << "a sixteenth long";
            }
        }
        ASSERT_EQ(on_ticks.size(), expected.starts[d].size()) << "drum " << d;
        for (std::size_t k = 0; k < on_ticks.size(); ++k) {
            const double exact = static_cast<double>(expected.starts[d][k]) / 44100.0 * 1e6 / 428571.0 * 960.0;
            EXPECT_LE(std::fabs(static_cast<double>(on_ticks[k]) - exact), 0.5) << "drum " << d << " hit " << k;
        }
    }
}

run_options groove_options(double swing, meter measure, bool loop, bool midi = false, bool stems = false)
{
    run_options options;
    options.midi = midi;
    options.stems = stems;
    options.swing = swing;
    options.measure = measure;
    options.loop = loop;
    return options;
}

// Each drum's note-on ticks, in drum order; the file's first track is the conductor.
std::vector<long> note_on_ticks(smf_t* smf, int drum)
{
    std::vector<long> ticks;
    smf_track_t* track = smf_get_track_by_number(smf, drum + 2);
    if (track == nullptr) return ticks;
    smf_event_t* event;
    while ((event = smf_track_get_next_event(track)) != nullptr)
        if (!smf_event_is_metadata(event) && (event->midi_buffer[0] & 0xF0) == 0x90) ticks.push_back(event->time_pulses);
    return ticks;
}

TEST(Grooves, StraightFourFourSpelledOutLeavesEveryFileAndTheConsoleTextAsTheyAre)
{
    const answers a{140, 2, 2, 2, 70, 60, 55};
    const optioned_run plain(77, a, groove_options(50.0, kFourFour, false, true, false));
    const optioned_run spelled(77, a, groove_options(50.0, meter{4, 4}, false, true, false));
    ASSERT_EQ(spelled.status, 0) << spelled.err;
    EXPECT_EQ(spelled.out, plain.out);
    EXPECT_EQ(read_file(spelled.dir / "groove.wav"), read_file(plain.dir / "groove.wav"));
    EXPECT_EQ(read_file(spelled.dir / "groove.mid"), read_file(plain.dir / "groove.mid"));
}

TEST(Grooves, SwingMovesExactlyTheOddSlotsAndKeepsEveryDraw)
{
    const answers a{140, 2, 2, 2, 70, 60, 55};
    // Tempo 140: 9450 frames a slot; 62.5 percent delays the odd slots by 2363 frames, 120 ticks.
    const expected_run expected = model_run(13, a, two_frame_kit(), groove{"x x x x ", 62.5, false});
    const optioned_run straight(13, a, groove_options(50.0, kFourFour, false, true));
    const optioned_run swung(13, a, groove_options(62.5, kFourFour, false, true));
    ASSERT_EQ(swung.status, 0) << swung.err;
    EXPECT_NE(swung.out.find(expected.patterns_text), std::string::npos) << "the patterns are those of the seed";

    SF_INFO info;
    const std::vector<short> pcm = read_wav(swung.dir / "groove.wav", info);
    ASSERT_EQ(static_cast<std::size_t>(info.frames), expected.pcm.size() / 2);
    EXPECT_TRUE(pcm == expected.pcm);

    const auto straight_midi = load_midi(straight.dir / "groove.mid");
    const auto swung_midi = load_midi(swung.dir / "groove.mid");
    ASSERT_NE(straight_midi, nullptr);
    ASSERT_NE(swung_midi, nullptr);
    int odd = 0, even = 0;
    for (int d = 0; d < 5; ++d) {
        const std::vector<long> before = note_on_ticks(straight_midi.get(), d);
        const std::vector<long> after = note_on_ticks(swung_midi.get(), d);
        ASSERT_EQ(after.size(), before.size()) << "drum " << d << ": the same strikes";
        for (std::size_t k = 0; k < before.size(); ++k) {
            // The jitter stays within a tenth of a slot (48 ticks) of the slot's start.
            const long slot = (before[k] + 240) / 480;
            if (slot % 2 == 1) {
                EXPECT_NEAR(after[k] - before[k], 120, 1) << "drum " << d << " slot " << slot;
                ++odd;
            } else {
                EXPECT_EQ(after[k], before[k]) << "drum " << d << " slot " << slot;
                ++even;
            }
        }
    }
    EXPECT_GT(odd, 10);
    EXPECT_GT(even, 10);
}

struct meter_case {
    const char* name;
    meter measure;
    const char* beats;        // one measure: 'x' a beat
    long loop_frames;         // 3 measures, 2 phrase plays and the fill, once, at 11025 frames a slot
    unsigned char midi[4];    // the time signature event's data
};

class MeterRun : public ::testing::TestWithParam<meter_case> {};

TEST_P(MeterRun, GivesTheSlotsBeatsLengthsPromptAndTimeSignature)
{
    const meter_case& c = GetParam();
    const answers a{120, 3, 2, 1, 100, 60, 55};
    const expected_run expected = model_run(8, a, two_frame_kit(), groove{c.beats, 50.0, false});
    const optioned_run run(8, a, groove_options(50.0, c.measure, false));
    ASSERT_EQ(run.status, 0) << run.err;

    std::string prompts = kPrompts;
    prompts.replace(prompts.find("(4/4)"), 5, "(" + c.measure.label() + ")");
    const std::size_t frames = expected.pcm.size() / 2;
    EXPECT_EQ(run.out, transcript(prompts, expected.patterns_text, frames));
    // At density 100 the bass drum strikes on every beat and nowhere else.
    const std::string measure = c.beats;
    std::string bass_row = "Bass Drum:";
    for (int m = 0; m < 3; ++m)
        for (char slot : measure) bass_row += slot == 'x' ? 'A' : ' ';
    EXPECT_NE(run.out.find(bass_row + "\n"), std::string::npos) << run.out;
    SF_INFO info;
    EXPECT_TRUE(read_wav(run.dir / "groove.wav", info) == expected.pcm);

    // Looped, the file is exactly the measures long; the MIDI file names the meter.
    const optioned_run looped(8, a, groove_options(50.0, c.measure, true, true));
    ASSERT_EQ(looped.status, 0) << looped.err;
    read_wav(looped.dir / "groove.wav", info);
    EXPECT_EQ(info.frames, c.loop_frames);
    const auto smf = load_midi(looped.dir / "groove.mid");
    ASSERT_NE(smf, nullptr);
    const smf_tempo_t* tempo = smf_get_tempo_by_number(smf.get(), 0);
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->numerator, c.midi[0]);
    EXPECT_EQ(tempo->denominator, 1 << c.midi[1]);
    EXPECT_EQ(tempo->clocks_per_click, c.midi[2]);
    EXPECT_EQ(tempo->notes_per_note, c.midi[3]);
}

// 7/8 with these answers is 63 eighths, 31.5 quarter notes.
INSTANTIATE_TEST_SUITE_P(
    Meters, MeterRun,
    ::testing::Values(meter_case{"ThreeFour", {3, 4}, "x x x ", 54 * 11025, {3, 2, 24, 8}},
                      meter_case{"OneFour", {1, 4}, "x ", 18 * 11025, {1, 2, 24, 8}},
                      meter_case{"ThreeEight", {3, 8}, "x  ", 27 * 11025, {3, 3, 36, 8}},
                      meter_case{"FiveEight", {5, 8}, "x x  ", 45 * 11025, {5, 3, 12, 8}},
                      meter_case{"SixEight", {6, 8}, "x  x  ", 54 * 11025, {6, 3, 36, 8}},
                      meter_case{"SevenEight", {7, 8}, "x x x  ", 63 * 11025, {7, 3, 12, 8}},
                      meter_case{"NineEight", {9, 8}, "x  x  x  ", 81 * 11025, {9, 3, 36, 8}},
                      meter_case{"TwelveEight", {12, 8}, "x  x  x  x  ", 108 * 11025, {12, 3, 36, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Grooves, LoopFileIsTheFoldedMixWithAnEndlessLoopAndStemsAndMidiToMatch)
{
    // Tempo 500: a loop of 48 slots of 2646 frames, 127008 frames, over which the 300000-frame
    // floor tom hits and the 5-second tail fold more than once. Swung, in 3/4.
    const answers a{500, 2, 1, 2, 100, 100, 100};
    const test_kit kit = awkward_kit();
    const long loop_frames = 48 * 2646;
    for (unsigned seed : {3u, 41u}) {
        const expected_run expected = model_run(seed, a, kit, groove{"x x x ", 60.0, true});
        const optioned_run run(seed, a, groove_options(60.0, meter{3, 4}, true, true, true), kit);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(summary_text(static_cast<std::size_t>(loop_frames))), std::string::npos);

        SF_INFO info;
        const std::vector<short> pcm = read_wav(run.dir / "groove.wav", info);
        ASSERT_EQ(info.frames, loop_frames) << "seed " << seed;
        ASSERT_EQ(expected.pcm.size(), 2u * static_cast<std::size_t>(loop_frames));
        EXPECT_TRUE(pcm == expected.pcm) << "seed " << seed;

        // The sampler chunk follows the data, and the RIFF size counts it.
        const std::string bytes = read_file(run.dir / "groove.wav");
        ASSERT_EQ(bytes.size(), 44 + 4 * static_cast<std::size_t>(loop_frames) + 68);
        const auto le32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
        };
        EXPECT_EQ(le32(4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(44 + 4 * static_cast<std::size_t>(loop_frames), 4), "smpl");

        // The sample period in the mix's sampler chunk and in the stems' (written by
        // libsndfile) is the same, in whole nanoseconds.
        const std::size_t period_at = 44 + 4 * static_cast<std::size_t>(loop_frames) + 16;
        for (const char* drum : {"kick", "tom1", "tom2", "floor", "snare"}) {
            const std::string stem = read_file(run.dir / (std::string("groove-") + drum + ".wav"));
            const std::size_t smpl = stem.find("smpl");
            ASSERT_NE(smpl, std::string::npos) << drum;
            EXPECT_EQ(stem.substr(smpl + 16, 4), bytes.substr(period_at, 4)) << drum;
        }

        // libsndfile reports the loop's end one past the last frame.
        for (const char* name : {"groove.wav", "groove-kick.wav", "groove-floor.wav"}) {
            SF_INFO file_info{};
            SNDFILE* file = sf_open((run.dir / name).c_str(), SFM_READ, &file_info);
            ASSERT_NE(file, nullptr) << name;
            SF_INSTRUMENT instrument{};
            EXPECT_EQ(sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE) << name;
            sf_close(file);
            EXPECT_EQ(file_info.frames, loop_frames) << name;
            EXPECT_EQ(instrument.basenote, 60) << name;
            ASSERT_EQ(instrument.loop_count, 1) << name;
            EXPECT_EQ(instrument.loops[0].mode, SF_LOOP_FORWARD) << name;
            EXPECT_EQ(instrument.loops[0].start, 0u) << name;
            EXPECT_EQ(instrument.loops[0].end, static_cast<unsigned>(loop_frames)) << name;
            EXPECT_EQ(instrument.loops[0].count, 0u) << name << ": endless";
        }

        // The stems fold as the mix does and add up to it.
        std::vector<double> sum(expected.mix.size(), 0.0);
        for (const char* drum : {"kick", "tom1", "tom2", "floor", "snare"}) {
            SF_INFO stem_info;
            const std::vector<float> stem =
                test_support::read_float_wav(run.dir / (std::string("groove-") + drum + ".wav"), &stem_info);
            ASSERT_EQ(stem.size(), expected.mix.size()) << drum;
            for (std::size_t i = 0; i < stem.size(); ++i) sum[i] += stem[i];
        }
        for (std::size_t i = 0; i < sum.size(); ++i)
            ASSERT_NEAR(sum[i], expected.mix[i], 1e-5 * (1.0 + std::fabs(expected.mix[i]))) << "value " << i;

        // Every MIDI track ends at the loop's end, 48 eighths of 480 ticks; the notes before it.
        const auto smf = load_midi(run.dir / "groove.mid");
        ASSERT_NE(smf, nullptr);
        for (int t = 1; t <= smf->number_of_tracks; ++t) {
            smf_track_t* track = smf_get_track_by_number(smf.get(), t);
            smf_event_t* last = nullptr;
            smf_event_t* event;
            while ((event = smf_track_get_next_event(track)) != nullptr) last = event;
            ASSERT_NE(last, nullptr);
            EXPECT_TRUE(smf_event_is_eot(last)) << "track " << t;
            EXPECT_EQ(last->time_pulses, 48 * 480) << "track " << t;
        }
        const smf_tempo_t* tempo = smf_get_tempo_by_number(smf.get(), 0);
        ASSERT_NE(tempo, nullptr);
        EXPECT_EQ(tempo->numerator, 3);
        EXPECT_EQ(tempo->denominator, 4);
    }
}

TEST(Grooves, LoopMidiNotesStopAtTheLoopsEndWhereTheLastSwungEighthRingsPastIt)
{
    // Swung to a dotted eighth and a sixteenth, the last off-beat's sixteenth ends on the
    // loop's end, or past it when its jitter is late: its note-off is held to the end.
    const answers a{120, 1, 1, 1, 100, 100, 100};
    constexpr int kEndTick = 16 * 480;  // a phrase and its fill of 8 eighths each
    int stopped_at_the_end = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        const optioned_run run(seed, a, groove_options(75.0, kFourFour, true, true, false));
        ASSERT_EQ(run.status, 0) << run.err;
        const auto smf = load_midi(run.dir / "groove.mid");
        ASSERT_NE(smf, nullptr);
        for (int t = 2; t <= smf->number_of_tracks; ++t) {
            smf_track_t* track = smf_get_track_by_number(smf.get(), t);
            smf_event_t* last_note = nullptr;
            while (smf_event_t* event = smf_track_get_next_event(track)) {
                EXPECT_LE(event->time_pulses, kEndTick) << "seed " << seed << ", track " << t;
                if (!smf_event_is_metadata(event)) last_note = event;
            }
            ASSERT_NE(last_note, nullptr) << "track " << t;
            EXPECT_EQ(last_note->midi_buffer[0], 0x89) << "the last note stops";
            stopped_at_the_end += last_note->time_pulses == kEndTick;
        }
    }
    EXPECT_GT(stopped_at_the_end, 0) << "no note reached the loop's end: the case shows nothing";
}

// The built program, as a user runs it.
class Program : public ::testing::Test {
protected:
    temp_dir dir;
    test_support::process_result run(const std::string& input, const std::string& prefix = "")
    {
        return run_program(DRUMDICE_BINARY, input, dir.path(), prefix);
    }
};

TEST_F(Program, RunsToTheEndWithAKitAndExitsZero)
{
    write_kit(dir);
    const auto result = run("beat\n120 1 1 1 100 0 0\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("creating .wav file (beat.wav)...\nSummary:\n"), std::string::npos);
    EXPECT_TRUE(result.out.ends_with("\ndone.\nPress any key to continue . . .\n"));
    EXPECT_TRUE(std::filesystem::exists(dir / "beat.wav"));
}

TEST_F(Program, StopsWithAMessageWhenTheInputEndsAtAnyPrompt)
{
    // The kit is loading when the input ends, and the run ends all the same.
    write_kit(dir);
    const std::string answers[] = {"beat\n", "120\n", "1\n", "1\n", "1\n", "50\n", "50\n"};
    std::string input;
    for (int answered = 0; answered <= 7; ++answered) {
        const auto result = run(input);
        EXPECT_EQ(result.exit_status, 1) << "after " << answered << " answers";
        EXPECT_NE(result.err.find("the input ended"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("Building"), std::string::npos);
        if (answered < 7) input += answers[answered];
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "beat.wav"));
}

TEST_F(Program, NamesEveryKitFileItCannotOpenWithoutChangingStdout)
{
    write_kit(dir);
    std::filesystem::remove(dir / "V52_snare_tight.txt");
    const auto result = run("beat\n120 1 1 1 100 0 0\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("\nLoading drum samples......done.\n"), std::string::npos);
    EXPECT_NE(result.err.find("'V52_snare_tight.txt' cannot be opened: No such file or directory"),
              std::string::npos)
        << result.err;

    // Kit files that are there but none of which can be opened would only make silence: no
    // question is asked and nothing is written.
    const temp_dir unreadable;
    for (const char* name : kKitNames[kSnare]) std::filesystem::create_directory(unreadable / name);
    const auto bare = run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 100 0 0\n", unreadable.path(),
                                  "XDG_DATA_HOME=/nonexistent XDG_DATA_DIRS=/nonexistent");
    EXPECT_EQ(bare.exit_status, 1);
    EXPECT_EQ(bare.out, "");
    EXPECT_NE(bare.err.find("it holds kit files, but none of them can be read (Is a directory)"), std::string::npos)
        << bare.err;
    EXPECT_NE(bare.err.find("drumdice-kit synth"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(unreadable / "beat.wav"));
}

TEST_F(Program, ReportsAnOutputItCannotWriteAndExitsOne)
{
    write_kit(dir);
    const auto result = run("no-such-folder/beat\n120 1 1 1 100 0 0\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("no-such-folder/beat.wav"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("No such file or directory"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.ends_with("creating .wav file (no-such-folder/beat.wav)...\n")) << result.out;
}

TEST_F(Program, KeepsTheEarlierFileWhenTheDiskFillsUp)
{
    // Two measures of bass drum at tempo 20 run to over a megabyte; the limit allows 100 KiB.
    write_kit(dir);
    write_file(dir / "beat.wav", "an earlier take");
    const auto result = run("beat\n20 2 1 1 100 0 0\n", "ulimit -f 200;");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("beat.wav"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(dir / "beat.wav"), "an earlier take");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 26) << "a partial file was left";
}

TEST_F(Program, WritesNoFileOfTheRunWhenTheDiskFillsUpWithMidiAndStems)
{
    struct full_disk_case {
        const char* why;
        const char* answers;
        const char* limit;
        const char* arguments;
        const char* earlier;  // a file of that name from before, which must stay as it was
        const char* said;
    };
    const full_disk_case cases[] = {
        {"the stems, at eight bytes a frame, pass the limit first; the main file would fit",
         "beat\n120 1 1 1 100 0 0\n", "ulimit -f 200;", "--midi --stems", "beat.wav", "cannot write 'beat-"},
        {"the MIDI file, written first, passes the limit with some 3 KB of notes", "beat\n120 4 3 2 100 100 100\n",
         "ulimit -f 2;", "--midi", "beat.mid", "cannot write 'beat.mid': File too large"},
    };
    write_kit(dir);
    for (const full_disk_case& c : cases) {
        write_file(dir / c.earlier, "an earlier take");
        const auto result = run_program(DRUMDICE_BINARY, c.answers, dir.path(), c.limit, c.arguments);
        EXPECT_EQ(result.exit_status, 1) << c.why;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << c.why << "\n" << result.err;
        EXPECT_NE(result.err.find("no file of this run was written"), std::string::npos) << c.why << "\n" << result.err;
        EXPECT_EQ(read_file(dir / c.earlier), "an earlier take") << c.why;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 26)
            << c.why << ": a file of the run was left";
        std::filesystem::remove(dir / c.earlier);
    }
}

TEST_F(Program, SaysTheTrackIsWrittenWithTheNamesControlBytesEscapedWhenAStemCannotBePlaced)
{
    // A folder where a stem goes: the WAV file is in place before the stem's rename fails.
    write_kit(dir);
    const std::string name = "b\x1b[2Jt";
    std::filesystem::create_directory(dir / (name + "-kick.wav"));
    const auto result = run_program(DRUMDICE_BINARY, name + "\n120 1 1 1 100 0 0\n", dir.path(), "", "--stems");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / (name + ".wav")));
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
    EXPECT_NE(result.err.find("the track was written to b\\x1b[2Jt.wav, but b\\x1b[2Jt-kick.wav, b\\x1b[2Jt-tom1.wav,"),
              std::string::npos)
        << result.err;
}

TEST_F(Program, ExitsOneWhenItsStandardOutputCannotBeWrittenAndSaysTheTrackIsWritten)
{
    write_kit(dir);
    const auto to_full = [&](const std::string& input, const std::string& arguments) {
        write_file(dir / "answers", input);
        const std::string command = "cd '" + dir.path().string() + "' && timeout 60 '" DRUMDICE_BINARY "' " + arguments +
                                    " < answers > /dev/full 2> said";
        const int status = std::system(command.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir / "said"));
    };
    const auto [status, said] = to_full("beat\n120 1 1 1 100 0 0\n", "");
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("drumdice: cannot write to standard output (No space left on device)"), std::string::npos)
        << said;
    EXPECT_NE(said.find("The track was written to 'beat.wav' all the same."), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::exists(dir / "beat.wav"));

    const auto [help_status, help_said] = to_full("", "--help");
    EXPECT_EQ(help_status, 1);
    EXPECT_NE(help_said.find("cannot write to standard output"), std::string::npos) << help_said;
    EXPECT_EQ(help_said.find("written to"), std::string::npos) << help_said;
}

TEST_F(Program, WritesEveryFileAskedForWithAWindowsLineEndInTheName)
{
    write_kit(dir);
    const auto result = run("beat\r\n120 1 1 1 100 0 0\r\n", "");
    const auto with_options =
        run_program(DRUMDICE_BINARY, "take\r\n120 1 1 1 100 0 0\r\n", dir.path(), "", "--seed 7 --midi --stems");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(with_options.exit_status, 0) << with_options.err;
    for (const char* name : {"beat.wav", "take.wav", "take.mid", "take-kick.wav", "take-snare.wav", "take-tom1.wav",
                             "take-tom2.wav", "take-floor.wav"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 25 + 8);
}
