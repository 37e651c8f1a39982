// The MIDI writer's files: byte for byte those of small fixtures, and read alike by two readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "output/drum_midi.h"
#include "output/smf_stream.h"
#include "settings/drumdice_run.h"
#include "test_support.h"
#include "files/file_replace.h"
#include "written_files.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::temp_dir;

const fs::path kFixtures = DRUMDICE_MIDI_FIXTURES;

std::string written(const temp_dir& dir, const std::string& title, int bpm, const std::vector<midi_part>& parts,
                    const meter& measure, std::int64_t end_tick)
{
    replacement_file file((dir / "take.mid").string());
    std::string failure = file.create();
    if (failure.empty()) failure = write_drum_midi(file, title, bpm, parts, measure, end_tick);
    if (failure.empty()) failure = file.commit();
    EXPECT_EQ(failure, "");
    return read_file(dir / "take.mid");
}

strike a_strike(std::int32_t frame, int variant, int velocity = 0)
{
    return {frame, static_cast<std::int16_t>(variant), static_cast<std::int16_t>(velocity)};
}

// A note-on as a reader gives it: track (0 the first, the tempo's), absolute tick, channel,
// note, velocity.
struct read_note {
    int track;
    long tick;
    int channel, note, velocity;
    bool operator==(const read_note&) const = default;
};

std::vector<read_note> read_with_libsmf(const fs::path& path)
{
    std::vector<read_note> notes;
    const auto smf = test_support::load_midi(path);
    if (!smf) return notes;
    for (int t = 1; t <= smf->number_of_tracks; ++t) {
        smf_track_t* track = smf_get_track_by_number(smf.get(), t);
        while (smf_event_t* event = smf_track_get_next_event(track))
            if (!smf_event_is_metadata(event) && (event->midi_buffer[0] & 0xF0) == 0x90)
                notes.push_back({t - 1, static_cast<long>(event->time_pulses), event->midi_buffer[0] & 0x0F,
                                 event->midi_buffer[1], event->midi_buffer[2]});
    }
    return notes;
}

// Null when Debian's Python or its mido are not there.
std::optional<std::vector<read_note>> read_with_mido(const fs::path& path)
{
    const std::string command = "/usr/bin/python3 " + (kFixtures / "mido_notes.py").string() + " '" + path.string() +
                                "' 2>/dev/null";
    const std::optional<std::string> text = test_support::command_output(command);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string word;
    int format = 0, ticks = 0;
    lines >> word >> format >> word >> ticks;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(ticks, kTicksPerQuarter);
    std::vector<read_note> notes;
    read_note n{};
    while (lines >> n.track >> n.tick >> n.channel >> n.note >> n.velocity) notes.push_back(n);
    return notes;
}

// A whole run's MIDI file, in-process, with the two-frame kit; its name is the first answer.
std::string run_midi(const temp_dir& dir, unsigned seed, const std::string& name, const std::string& answers,
                     run_options options)
{
    test_support::write_tiny_kit(dir.path());
    const test_support::working_dir here(dir.path());
    test_support::scripted_input input(name + "\n" + answers);
    std::ostringstream out, err;
    options.midi = true;
    EXPECT_EQ(run_drumdice(input.in(), out, err, seed, options), 0) << err.str();
    return read_file(dir / (name + ".mid"));
}

}  // namespace

// The fixtures were written by the earlier writer, a Qt library's, from these same inputs:
// every event with its status byte (no running status), note-offs as 0x89 with velocity 0.
TEST(MidiFile, StraightEighthsAreByteForByteTheFixture)
{
    const temp_dir dir;
    strike_line kick, snare;
    for (int k = 0; k < 8; ++k) {
        if (k % 4 == 0) kick.push_back(a_strike(k * 11025, k % 5));
        if (k % 4 == 2) snare.push_back(a_strike(k * 11025 + 37, (k + 1) % 5));
    }
    EXPECT_EQ(written(dir, "beat", 120, {{"Bass drum", 36, &kick}, {"Snare", 38, &snare}}, kFourFour, 0),
              read_file(kFixtures / "straight.mid"));
}

TEST(MidiFile, SwungOpenHatsVelocitiesAndALoopEndAreByteForByteTheFixture)
{
    // Off-beats closer than a sixteenth to the next note, open strikes on their own note, an
    // empty track, a note cut at the loop's end and a title longer than a one-byte length.
    const temp_dir dir;
    strike_line hat, empty, crash;
    const std::int32_t eighth = 13639;  // 97 BPM
    for (int k = 0; k < 12; ++k) {
        const std::int32_t at = k * eighth + (k % 2 ? 4000 : 0) - (k == 0 ? 0 : 20);
        hat.push_back(a_strike(at, k % 3 == 2 ? kOpenVariants + k % 5 : k % 5, 40 + 7 * k));
    }
    crash.push_back(a_strike(0, 0, 127));
    crash.push_back(a_strike(12 * eighth - 500, 1, 1));
    EXPECT_EQ(written(dir, std::string(200, 'n'), 97,
                      {{"Hi-hat", 42, &hat, 46}, {"Tom 2", 45, &empty}, {"Crash", 49, &crash}}, meter{6, 8},
                      std::int64_t{12} * 480),
              read_file(kFixtures / "swung_loop.mid"));
}

TEST(MidiFile, AFarHitAndADenseTrackAreByteForByteTheFixture)
{
    // A delta time of four bytes at the slowest tempo, and a track of 300 notes in 7/8.
    const temp_dir dir;
    strike_line far, dense;
    far.push_back(a_strike(0, 0));
    far.push_back(a_strike(2000000000, 4, 90));
    for (int k = 0; k < 300; ++k) dense.push_back(a_strike(k * 2646, k % 5));
    EXPECT_EQ(written(dir, "t", 20, {{"Floor tom", 41, &far}, {"Tom 1", 48, &dense}}, meter{7, 8}, 0),
              read_file(kFixtures / "far_and_dense.mid"));
}

TEST(MidiFile, TracksLongerThanTheBufferGetTheirLengthsByASeekBack)
{
    // Two tracks of 8000 notes, each past the buffer: libsmf reads every note back.
    const temp_dir dir;
    strike_line track;
    for (std::int32_t k = 0; k < 8000; ++k) track.push_back(a_strike(k * 2646, k % 5, 1 + k % 127));
    const std::string bytes = written(dir, "long", 500, {{"Bass drum", 36, &track}, {"Tom 1", 48, &track}}, kFourFour, 0);
    ASSERT_GT(bytes.size(), 2 * smf_stream::kBufferBytes);
    const std::vector<read_note> notes = read_with_libsmf(dir / "take.mid");
    ASSERT_EQ(notes.size(), 16000u);
    EXPECT_EQ(notes[15999], (read_note{2, tick_of_frame(7999 * 2646, microseconds_per_quarter(500)), 9, 48,
                                       1 + 7999 % 127}));
}

TEST(MidiFile, ATrackWhoseLengthFieldStraddlesTheBufferGetsItsLength)
{
    // The second track's tag starts from nine bytes before the buffer's end to one past it, so
    // that its length field lies wholly in the bytes already written, partly there and partly
    // in the buffer, or wholly in the buffer. The track is over 256 bytes long, so that its
    // length's last two bytes are not zero wherever they lie: a hundred notes.
    for (std::size_t before_the_end = 0; before_the_end <= 9; ++before_the_end) {
        SCOPED_TRACE("the tag starts " + std::to_string(before_the_end) + " bytes before the buffer's end");
        const temp_dir dir;
        replacement_file file((dir / "edge.mid").string());
        ASSERT_EQ(file.create(), "");
        smf_stream smf(file);
        smf.header(1, 2, kTicksPerQuarter);
        smf.begin_track();
        // 14 header bytes, 8 of the tag, the meta event's 1 + 2 + 3 and the end's 4, and the text.
        const std::string text(smf_stream::kBufferBytes - before_the_end - 32, 't');
        smf.meta(0, 0x01, text.data(), text.size());
        smf.meta(0, 0x2F, nullptr, 0);
        smf.end_track();
        smf.begin_track();
        std::vector<read_note> expected;
        for (int k = 1; k <= 100; ++k) {
            const unsigned char note[] = {0x99, 38, static_cast<unsigned char>(k)};
            smf.delta(12);
            smf.bytes(note, sizeof note);
            expected.push_back({1, 12L * k, 9, 38, k});
        }
        smf.meta(0, 0x2F, nullptr, 0);
        smf.end_track();
        ASSERT_EQ(smf.finish(), "");
        ASSERT_EQ(file.commit(), "");

        // The chunks' lengths tile the file exactly.
        const std::string bytes = read_file(dir / "edge.mid");
        const auto length_at = [&](std::size_t at) {
            return std::size_t{static_cast<unsigned char>(bytes[at])} << 24 |
                   std::size_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
                   std::size_t{static_cast<unsigned char>(bytes[at + 2])} << 8 |
                   static_cast<unsigned char>(bytes[at + 3]);
        };
        const std::size_t second = 14 + 8 + length_at(18);
        ASSERT_EQ(second, smf_stream::kBufferBytes - before_the_end);
        ASSERT_EQ(bytes.compare(second, 4, "MTrk"), 0);
        // The notes' 1 + 3 bytes each and the end's 4.
        ASSERT_EQ(length_at(second + 4), 100u * 4u + 4u);
        ASSERT_EQ(second + 8 + length_at(second + 4), bytes.size());
        const std::vector<read_note> notes = read_with_libsmf(dir / "edge.mid");
        EXPECT_EQ(notes, expected);
    }
}

TEST(MidiFile, WholeRunsAreByteForByteTheFilesOfTheEarlierWriter)
{
    const temp_dir plain, looped;
    EXPECT_EQ(run_midi(plain, 5, "beat", "120 1 1 1 100 100 100\n", {}), read_file(kFixtures / "run_seed5.mid"));
    run_options loop;
    loop.loop = true;
    loop.measure = meter{7, 8};
    EXPECT_EQ(run_midi(looped, 9, "loop", "97 1 2 1 100 60 100\n", loop),
              read_file(kFixtures / "run_seed9_loop_7_8.mid"));
}

TEST(MidiFile, IsReadAlikeByLibsmfAndMido)
{
    // The fixtures, and a file whose track lengths went in by a seek back. (libsmf stops the
    // first track of swung_loop.mid at its 200-byte title, a meta event longer than it reads;
    // that track holds no notes.)
    const temp_dir dir;
    strike_line track;
    for (std::int32_t k = 0; k < 8000; ++k) track.push_back(a_strike(k * 2646 + k % 7, k % 10, 1 + k % 127));
    written(dir, "long", 500, {{"Hi-hat", 42, &track, 46}, {"Crash", 49, &track}}, meter{5, 8}, 0);
    for (const fs::path& file : {kFixtures / "straight.mid", kFixtures / "swung_loop.mid",
                                 kFixtures / "far_and_dense.mid", kFixtures / "run_seed5.mid", dir / "take.mid"}) {
        const std::vector<read_note> smf = read_with_libsmf(file);
        const std::optional<std::vector<read_note>> mido = read_with_mido(file);
        if (!mido) GTEST_SKIP() << "/usr/bin/python3 with mido (python3-mido) is not installed";
        ASSERT_FALSE(smf.empty()) << file;
        EXPECT_EQ(smf, *mido) << file;
    }
}

namespace {

// Per track of a Standard MIDI File read byte by byte: the tick of its End Of Track event and
// of its last note-off. The writer uses no running status, which this reader relies on.
struct track_ends {
    std::int64_t end_of_track = -1;
    std::int64_t last_note_off = -1;
};

std::vector<track_ends> ends_of(const std::string& bytes)
{
    std::vector<track_ends> tracks;
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        return static_cast<std::size_t>(v);
    };
    std::size_t at = 8 + u32(4);
    while (at + 8 <= bytes.size() && bytes.compare(at, 4, "MTrk") == 0) {
        const std::size_t end = at + 8 + u32(at + 4);
        std::size_t p = at + 8;
        std::int64_t tick = 0;
        track_ends track;
        const auto number = [&] {
            std::int64_t v = 0;
            unsigned char b = 0;
            do {
                b = static_cast<unsigned char>(bytes.at(p++));
                v = v << 7 | (b & 0x7F);
            } while (b & 0x80);
            return v;
        };
        while (p < end) {
            tick += number();
            const auto status = static_cast<unsigned char>(bytes.at(p++));
            if (status == 0xFF) {
                const auto type = static_cast<unsigned char>(bytes.at(p++));
                p += static_cast<std::size_t>(number());
                if (type == 0x2F) track.end_of_track = tick;
            } else {
                if ((status & 0xF0) == 0x80) track.last_note_off = tick;
                p += 2;
            }
        }
        tracks.push_back(track);
        at = end;
    }
    return tracks;
}

}  // namespace

TEST(MidiFile, ALoopsMidiFileEndsAtItsWavFilesLastFrameAndNoNoteSoundsPastIt)
{
    // Tempos whose slots are no whole number of frames, eighths and a style's sixteenths.
    const struct {
        const char* answers;
        const char* options;
    } cases[] = {
        {"97 4 3 2 60 50 50\n", ""},
        {"133 3 2 2 100 100 100\n", "--meter 7/8"},
        {"61 2 1 1 80 50 80\n", "--meter 3/4 --swing 60"},
        {"137 4 3 1 80 60 80\n", "--style jazz"},
        {"173 2 3 1 100 100 100\n", "--style funk --meter 5/4"},
    };
    for (const auto& c : cases) {
        const temp_dir dir;
        test_support::write_tiny_kit(dir.path());
        const auto result = test_support::run_program(DRUMDICE_BINARY, std::string("beat\n") + c.answers, dir.path(), "",
                                                      std::string("--loop --midi --seed 4 ") + c.options);
        ASSERT_EQ(result.exit_status, 0) << c.options << ": " << result.err;
        SF_INFO info{};
        test_support::read_float_wav(dir / "beat.wav", &info);
        const int bpm = std::atoi(c.answers);
        // The frames as ticks at the file's tempo, its whole microseconds a quarter.
        const double quarter_seconds = std::round(60e6 / bpm) / 1e6;
        const auto wav_end = static_cast<std::int64_t>(
            std::llround(static_cast<double>(info.frames) / 44100.0 / quarter_seconds * kTicksPerQuarter));
        const std::vector<track_ends> tracks = ends_of(read_file(dir / "beat.mid"));
        ASSERT_GE(tracks.size(), 6u) << c.options;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            EXPECT_EQ(tracks[t].end_of_track, wav_end) << c.options << ", track " << t;
            EXPECT_LE(tracks[t].last_note_off, wav_end) << c.options << ", track " << t;
        }
    }
}
