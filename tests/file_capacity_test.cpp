// A track too long for one of its files is refused while the answers come in, whichever file
// that is; and a WAV file that would pass its size fields fails instead of wrapping them. A 4 GiB
// file is too big to write here, so the tests lower the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

#include "output/file_capacity.h"
#include "output/sound_file.h"
#include "settings/drumdice_run.h"
#include "settings/run_limits.h"
#include "wav/cue_chunks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::temp_dir;

// The RIFF limit lowered for as long as it lives.
class lowered_limit {
public:
    explicit lowered_limit(std::uint64_t bytes) : previous_(riff_byte_limit()) { set_riff_byte_limit(bytes); }
    ~lowered_limit() { set_riff_byte_limit(previous_); }
    lowered_limit(const lowered_limit&) = delete;
    lowered_limit& operator=(const lowered_limit&) = delete;

private:
    std::uint64_t previous_;
};

sound_format format_of(const char* name, int rate) { return {find_format(name), rate}; }

}  // namespace

TEST(FileCapacity, EachRunIsLimitedByTheFileThatHoldsLeastAndSaysWhichAndHowLong)
{
    // At 120 BPM a measure of 4/4 is 2 s, and a track its measures and 5 s more: two times
    // this many measures make 4 x measures + 5 s.
    const struct {
        sound_format format;
        bool stems;
        std::int64_t measures;
        const char* said;  // empty: accepted
    } cases[] = {
        // The described WAV file: 3 h 22 min, which its float stems, twice as wide, hold too.
        {{}, false, 3042, ""},
        {{}, false, 3043, "longer than a WAV file can hold (about 3 hours 22 minutes)"},
        {{}, true, 3042, ""},
        {{}, true, 3043, "longer than a stem's WAV file can hold (about 3 hours 22 minutes)"},
        // At 48000 Hz the float stems' 4 GiB last 3 h 6 min; the 16-bit track's, twice that.
        {format_of("wav", 48000), true, 2794, ""},
        {format_of("wav", 48000), true, 2795, "longer than a stem's WAV file at 48000 Hz can hold (about 3 hours 6 minutes)"},
        {format_of("wav", 48000), false, 3042, ""},
        {format_of("wav24", 48000), true, 2795, "longer than a stem's WAV file at 48000 Hz can hold"},
        // FLAC has no 4 GiB: only the described file's frame count bounds it.
        {format_of("flac", 48000), true, 3042, ""},
        {format_of("flac", 48000), true, 3043, "longer than a WAV file can hold (about 3 hours 22 minutes)"},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.format.kind->name) + " " + std::to_string(c.format.rate) +
                                  (c.stems ? " with stems, " : ", ") + std::to_string(c.measures) + " measures";
        const std::string problem =
            track_size_problem(120, c.measures, 1, 1, kFourFour, run_capacity(c.format, c.stems));
        if (*c.said == '\0') {
            EXPECT_EQ(problem, "") << where;
        } else {
            EXPECT_NE(problem.find(c.said), std::string::npos) << where << ": " << problem;
        }
    }
}

TEST(FileCapacity, ASongsCuePointsAndLabelsTakeTheirBytesFromTheFramesOfEveryFile)
{
    // The most sections a form holds, each of the longest kind, and a song of one section.
    const std::vector<song_section> most = form_from_text(
        [] {
            std::string text = "prechorus 1";
            for (int k = 1; k < kMostSections; ++k) text += ", prechorus 1";
            return text;
        }());
    const std::vector<song_section> one = form_from_text("verse 8");
    for (const sound_format& format : {sound_format{}, format_of("wav", 44100), format_of("wav", 48000),
                                       format_of("wav24", 48000), format_of("flac", 48000)})
        for (const bool stems : {false, true})
            for (const std::vector<song_section>* form : {&most, &one}) {
                SCOPED_TRACE(std::string(format.kind->name) + " " + std::to_string(format.rate) +
                             (stems ? " stems" : "") + " " + std::to_string(form->size()) + " sections");
                const track_capacity plain = run_capacity(format, stems);
                const track_capacity song = run_capacity(format, stems, *form);
                std::vector<cue_point> points;
                for (const song_section& section : *form) points.push_back({0, section.label});
                // Each freed frame gives back 4 bytes or more, the 16-bit stereo frame's.
                EXPECT_GE(4 * (plain.frames - song.frames), static_cast<std::int64_t>(cue_chunks_bytes(points).size()));
                EXPECT_LT(plain.frames - song.frames, 20000);
                EXPECT_EQ(song.file, plain.file);
            }
    EXPECT_EQ(run_capacity(sound_format{}, false, {}).frames, kMaxWavFrames);
}

TEST(FileCapacity, WithTheLimitLoweredAnAnswerTooLongForAStemIsAskedAgainAndTheFilesWrittenFitIt)
{
    // 4 MB: a float stem at 48000 Hz holds some 10 s, the 16-bit track twice that. One measure
    // makes a track of 4 + 5 s, two 8 + 5 s.
    constexpr std::uint64_t kLimit = 4000000;
    const lowered_limit lowered(kLimit);
    const struct {
        bool stems;
        const char* refused;  // empty: the first answer is taken
        int measures;         // the track's
    } cases[] = {
        {true, "drumdice: that answer makes the track longer than a stem's WAV file at 48000 Hz can hold (about 10 "
               "seconds); type a smaller number.\n",
         1},
        {false, "", 2},
    };
    for (const auto& c : cases) {
        const temp_dir dir;
        test_support::write_tiny_kit(dir.path());
        const test_support::working_dir here(dir.path());
        // Two measures, then one, should two be refused.
        test_support::scripted_input input("beat\n120 2 1 1 1 50 50 50\n");
        std::ostringstream out, err;
        run_options options;
        options.seed = 3;
        options.stems = c.stems;
        options.format = format_of("wav", 48000);
        ASSERT_EQ(run_drumdice(input.in(), out, err, 3, options), 0) << err.str();
        if (*c.refused == '\0') {
            EXPECT_EQ(err.str().find("longer than"), std::string::npos) << err.str();
        } else {
            EXPECT_NE(err.str().find(c.refused), std::string::npos) << err.str();
        }
        std::vector<fs::path> files = {dir / "beat.wav"};
        if (c.stems) files.push_back(dir / "beat-kick.wav");
        for (const fs::path& file : files) {
            EXPECT_LE(fs::file_size(file), kLimit) << file;
            SF_INFO info{};
            test_support::read_float_wav(file, &info);
            // The measures taken, at 48000 Hz: 2 s each, twice over.
            EXPECT_NEAR(static_cast<double>(info.frames), 48000.0 * 2 * (2 * c.measures), 48000.0) << file;
        }
    }
}

TEST(FileCapacity, AWavFileThatWouldPassItsSizeFieldsFailsWhereAFlacFileGoesOn)
{
    const lowered_limit lowered(64 * 1024);
    const std::vector<float> frames(2 * 4096, 0.25f);
    for (const char* name : {"wav", "flac"}) {
        const temp_dir dir;
        const sound_format format = format_of(name, 44100);
        replacement_file file((dir / "stem").string());
        sound_file sound(file, format.stem_layout());
        std::string failure = file.create();
        if (failure.empty()) failure = sound.open();
        for (int block = 0; failure.empty() && block < 4; ++block) failure = sound.write(frames.data(), 4096);
        if (failure.empty()) failure = sound.close();
        if (std::string(name) == "wav") {
            EXPECT_EQ(failure, "cannot write '" + (dir / "stem").string() +
                                   "': it would pass the 4 GiB a WAV file can hold; make the track shorter, or use "
                                   "--format flac");
        } else {
            EXPECT_EQ(failure, "");
        }
    }
}
