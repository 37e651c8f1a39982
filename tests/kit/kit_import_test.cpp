// Kits from the user's recordings: any rate and channel count in, the kit's format out,
// with duration and pitch kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sndfile.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "score/drum_kit.h"
#include "audio/kit_problems.h"
#include "audio/sample_file.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/kit_import.h"
#include "kit_test_support.h"

namespace {

// Both formats round values to 16 bits, so a test that compares samples exactly must use fractions
// such as 0.125 and 0.25, which survive the rounding, or write a float file instead.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFlac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

// Gives left, right, left, right, the order audio files hold stereo in. The length comes from left
// alone, so right must be at least as long.
std::vector<float> interleave(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> out;
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

// Reads a kit file back through the program's own loader. The checks are EXPECT, so a failure is
// recorded and the caller goes on with whatever was read.
sample load(const std::filesystem::path& path)
{
    sample record;
    const sample_file_report report = load_sample(record, path.c_str());
    EXPECT_TRUE(report.opened) << path;
    EXPECT_TRUE(sample_file_problems(report, record).empty()) << path;
    return record;
}

// Variants count from 1, as in the kit's file names, not from 0.
std::filesystem::path kit_file(const std::filesystem::path& folder, drum which, int variant)
{
    return folder / kit_file_entry(kit_file_index(which, variant)).file_name;
}

// Gives each drum the same single recording, so a test may look at whichever drum and variant it
// likes. Tests that need a special case replace one drum's list afterwards.
import_request every_drum_from(const std::filesystem::path& folder, const std::filesystem::path& file)
{
    import_request request;
    request.folder = folder;
    for (auto& files : request.recordings) files = {file};
    return request;
}

TEST(Import, KeepsDurationAndPitchOfAMono48kHzWavOnBothChannels)
{
    kit_test::temp_folder folder;
    const auto wav = folder / "hit.wav";
    kit_test::write_audio_file(wav, kWav16, 48000, 1, kit_test::sine(440.0, 48000, 72000));  // 1.5 s
    std::ostringstream warnings;
    import_kit(every_drum_from(folder / "kit", wav), warnings);
    EXPECT_EQ(warnings.str(), "");

    const sample record = load(kit_file(folder / "kit", drum::bass, 1));
    // 72000 frames at 48 kHz are 1.5 s, and 1.5 * 44100 = 66150. One frame either way is left for
    // the resampler's rounding.
    EXPECT_NEAR(static_cast<double>(record.left.size()), 66150.0, 1.0);
    EXPECT_EQ(record.left, record.right);
    // The window keeps clear of the start and end of the file. Frames copied without resampling
    // would sound at 440 * 44100 / 48000 = 404 Hz, inside the searched range, and so fail here.
    EXPECT_NEAR(kit_test::strongest_frequency(record.left, 10000, 50000, 300.0, 600.0), 440.0, 0.5);
    // The header depends on the frame count, so it is checked against the length actually read,
    // not against 66150.
    EXPECT_EQ(record.header, standard_header(static_cast<int>(record.left.size())));
}

TEST(Import, KeepsDurationAndEachChannelsPitchOfAStereo22kHzFlac)
{
    kit_test::temp_folder folder;
    const auto flac = folder / "hit.flac";
    kit_test::write_audio_file(flac, kFlac16, 22050, 2,
                               interleave(kit_test::sine(300.0, 22050, 44100), kit_test::sine(500.0, 22050, 44100)));
    std::ostringstream warnings;
    import_kit(every_drum_from(folder / "kit", flac), warnings);

    // A single recording has to fill the later variants too, so this looks at the third.
    const sample record = load(kit_file(folder / "kit", drum::snare, 3));
    // 44100 frames at 22050 Hz are 2 s, which is 88200 frames at the kit's rate.
    EXPECT_NEAR(static_cast<double>(record.left.size()), 88200.0, 1.0);
    // Both channels are searched over a range that holds both pitches, so swapped channels would
    // show as 500 Hz on the left.
    EXPECT_NEAR(kit_test::strongest_frequency(record.left, 10000, 70000, 200.0, 700.0), 300.0, 0.5);
    EXPECT_NEAR(kit_test::strongest_frequency(record.right, 10000, 70000, 200.0, 700.0), 500.0, 0.5);
    // Resampling keeps the level: the sines were written at 0.5.
    EXPECT_NEAR(kit_test::peak(record), 0.5, 0.01);
}

TEST(Import, KeepsTheValuesOfA44100HzFloatRecordingExactly)
{
    kit_test::temp_folder folder;
    const auto wav = folder / "hit.wav";
    // Interleaved stereo: left is 0.5, 0.1, -1.0 and right is -0.25, 0.0, 0.7654321. The last
    // value needs nearly all of a float's digits, so a kit file written with too few would lose
    // it.
    const std::vector<float> values = {0.5f, -0.25f, 0.1f, 0.0f, -1.0f, 0.7654321f};
    kit_test::write_audio_file(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, values);
    std::ostringstream warnings;
    import_kit(every_drum_from(folder / "kit", wav), warnings);
    const sample record = load(kit_file(folder / "kit", drum::tom2, 5));
    // Compared without tolerance, which is possible because the file is already at 44100 Hz. The
    // values have also been through the kit's writer and loader by now.
    EXPECT_EQ(record.left, (channel{0.5f, 0.1f, -1.0f}));
    EXPECT_EQ(record.right, (channel{-0.25f, 0.0f, 0.7654321f}));
}

TEST(Import, KeepsTheFirstTwoOfFourChannels)
{
    kit_test::temp_folder folder;
    const auto wav = folder / "four.wav";
    std::vector<float> values;
    // Each channel holds its own constant, so a wrong pick shows at once; averaging all four, for
    // instance, would give 0.40625.
    for (int i = 0; i < 100; ++i) values.insert(values.end(), {0.125f, 0.25f, 0.5f, 0.75f});
    kit_test::write_audio_file(wav, kWav16, 44100, 4, values);
    std::ostringstream warnings;
    import_kit(every_drum_from(folder / "kit", wav), warnings);
    const sample record = load(kit_file(folder / "kit", drum::floor_tom, 2));
    ASSERT_EQ(record.left.size(), 100u);
    EXPECT_EQ(record.left, channel(100, 0.125f));
    EXPECT_EQ(record.right, channel(100, 0.25f));
}

TEST(Import, CutsARecordingLongerThanFiveSecondsWithAFadeAndAWarningNamingIt)
{
    kit_test::temp_folder folder;
    const auto wav = folder / "long.wav";
    kit_test::write_audio_file(wav, kWav16, 8000, 1, kit_test::sine(200.0, 8000, 48000));  // 6 s
    std::ostringstream warnings;
    import_kit(every_drum_from(folder / "kit", wav), warnings);
    EXPECT_NE(warnings.str().find(wav.string()), std::string::npos) << warnings.str();
    EXPECT_NE(warnings.str().find("6.00 s"), std::string::npos) << warnings.str();

    const sample record = load(kit_file(folder / "kit", drum::tom1, 4));
    // Uncut, 6 s would come to 264600 frames at 44100 Hz.
    EXPECT_EQ(record.left.size(), kMaxKitFrames);
    // The fade has to reach zero exactly on the last frame kept; a plain cut would stop in the
    // middle of the wave and click.
    EXPECT_EQ(record.left.back(), 0.0f);
    // The sine peaks at 0.5, so this shows that the fade touches the end and does not quieten the
    // whole hit.
    EXPECT_GT(kit_test::peak(record), 0.45);
}

TEST(Import, UsesFewerThanFiveRecordingsInTurn)
{
    kit_test::temp_folder folder;
    const auto a = folder / "a.wav";
    const auto b = folder / "b.wav";
    kit_test::write_audio_file(a, kWav16, 44100, 1, {0.5f, 0.5f});
    // One frame longer than the first recording, so a variant's length tells which of the two it
    // came from.
    kit_test::write_audio_file(b, kWav16, 44100, 1, {-0.5f, -0.5f, -0.5f});
    import_request request = every_drum_from(folder / "kit", a);
    request.recordings[static_cast<std::size_t>(drum::bass)] = {a, b};
    std::ostringstream warnings;
    import_kit(request, warnings);
    // Variants 1 to 5 take a, b, a, b, a, hence 2, 3, 2, 3, 2 frames.
    const std::size_t expected_frames[] = {2, 3, 2, 3, 2};
    for (int variant = 1; variant <= 5; ++variant)
        EXPECT_EQ(load(kit_file(folder / "kit", drum::bass, variant)).left.size(), expected_frames[variant - 1])
            << "variant " << variant;
}

// The other drums have a readable recording, so the kit folder stays absent only if all recordings
// are read before the first file is written.
TEST(Import, StopsBeforeWritingAnythingWhenARecordingCannotBeRead)
{
    kit_test::temp_folder folder;
    const auto good = folder / "good.wav";
    kit_test::write_audio_file(good, kWav16, 44100, 1, {0.5f, 0.5f});
    kit_test::write_file(folder / "notes.txt", "not audio at all\n");
    kit_test::write_file(folder / "empty.wav", "");
    // Opened without waiting, a FIFO with no writer must not hold the import up.
    ASSERT_EQ(::mkfifo((folder / "fifo.wav").c_str(), 0600), 0);
    // The link itself looks like an ordinary name, so the check has to follow it to the device,
    // whose zeros never end.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.wav");

    const struct {
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {folder / "missing.wav", "No such file or directory"},
        {folder / "notes.txt", "WAV, FLAC, AIFF or OGG"},
        {folder / "empty.wav", "WAV, FLAC, AIFF or OGG"},
        {folder.path(), "is a folder"},
        {folder / "fifo.wav", "is a named pipe (FIFO), not a file to read; name an audio file"},
        {folder / "zero.wav", "is a device, not a file to read"},
    };
    for (const auto& c : cases) {
        import_request request = every_drum_from(folder / "kit", good);
        request.recordings[static_cast<std::size_t>(drum::tom2)] = {c.file};
        std::ostringstream warnings;
        try {
            import_kit(request, warnings);
            ADD_FAILURE() << "no error for " << c.file;
        } catch (const kit_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        // This also means that each case starts without a kit folder, as the first one does.
        EXPECT_FALSE(std::filesystem::exists(folder / "kit")) << c.file;
    }
}

// A 16-bit mono WAV header as a damaged or streaming writer leaves it: rate and data size as given.
std::string wav_header(std::uint32_t rate, std::uint32_t data_bytes)
{
    std::string h;
    // WAV numbers are little-endian, lowest byte first: 44100 is 0xAC44 and goes out as 44 AC 00
    // 00.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const auto u16 = [&](std::uint16_t v) {
        h += static_cast<char>(v & 0xff);
        h += static_cast<char>(v >> 8);
    };
    h += "RIFF";
    u32(0xFFFFFFFFu);
    h += "WAVEfmt ";
    // The length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, at 2 bytes a frame. For 4000000000 Hz the product passes 32 bits and
    // wraps, which unsigned arithmetic defines.
    u32(rate * 2u);
    u16(2);
    u16(16);
    h += "data";
    // Taken as given and not compared with the bytes the caller appends, so a test can claim more
    // data than there is.
    u32(data_bytes);
    return h;
}

TEST(Import, RefusesAHeaderWhoseRateNoRecordingHasBeforeAllocatingForIt)
{
    kit_test::temp_folder folder;
    // A 4 GB sparse file that claims 2147483647 Hz and 0xFFFFFFF0 bytes of data: reading 5 s of
    // it at its own rate would mean 10^10 frames.
    kit_test::write_file(folder / "huge.wav", wav_header(2147483647u, 0xFFFFFFF0u) + std::string(64, '\0'));
    // Growing the file leaves a hole that reads as zeros and takes next to no disk space. The 1 is
    // widened first, since shifting an int by 32 bits is undefined.
    std::filesystem::resize_file(folder / "huge.wav", std::uintmax_t{1} << 32);
    // 4 GHz does not even fit the library's rate, which then reports "SF_INFO struct incomplete".
    kit_test::write_file(folder / "ghz.wav", wav_header(4000000000u, 64) + std::string(64, '\0'));
    // The first rate is the largest a signed 32-bit int can hold, so it can be read and then
    // refused; the second does not fit, so it takes the other path and gets its own message.
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"huge.wav", "huge.wav' declares a sample rate of 2147483647 Hz; recordings run at up to 768000 Hz"},
        {"ghz.wav", "ghz.wav' as audio: its header gives a sample rate of 4000000000 Hz, which no recording has"},
    };
    for (const auto& c : cases) {
        std::ostringstream warnings;
        const std::string message =
            kit_test::kit_error_message([&] { import_recording(folder / c.file, warnings); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(Import, RefusesValuesThatAreNotAudioSayingHowManyAndWhere)
{
    const struct {
        float bad;
        const char* name;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Inf"},
        {1.5e38f, "1.5e38"},
        {-1001.0f, "-1001"},
    };
    for (const auto& c : cases) {
        kit_test::temp_folder folder;
        std::vector<float> values(2 * 44100, 0.25f);  // one second of stereo
        // The first bad value is on the right only: a check of the left channel alone would name
        // frame 30000. Index 44101 is frame 44101 / 2 = 22050, at 22050 / 44100 = 0.5 s.
        values[2 * 22050 + 1] = c.bad;                // frame 22050, right
        // Both channels of one frame are bad here, so the expected 3 counts values; counting
        // frames would give 2.
        values[2 * 30000] = c.bad;
        values[2 * 30000 + 1] = c.bad;
        kit_test::write_audio_file(folder / "bad.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, values);
        std::ostringstream warnings;
        const std::string message =
            kit_test::kit_error_message([&] { import_recording(folder / "bad.wav", warnings); });
        EXPECT_NE(message.find("bad.wav' holds 3 values that are not audio (not a number, infinite, or beyond "
                               "+-1000), the first at frame 22050 (0.500 s)"),
                  std::string::npos)
            << c.name << ": " << message;
    }
    // Loud but real: a float recording with headroom is kept as it is.
    kit_test::temp_folder folder;
    // -999 lies just inside the limit of 1000, as -1001 above lies just outside it.
    kit_test::write_audio_file(folder / "hot.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, {0.5f, 4.0f, -999.0f});
    std::ostringstream warnings;
    EXPECT_EQ(import_recording(folder / "hot.wav", warnings).left, (channel{0.5f, 4.0f, -999.0f}));
}

TEST(Import, ReadsARecordingPipedToStandardInputByTheFramesThatCame)
{
    // As a streaming writer sends it: the header cannot know the length and says 0xFFFFFFFF.
    std::string wav = wav_header(44100, 0xFFFFFFFFu);
    // The length is passed because the second byte is zero, where a plain C string would end. Each
    // pair of bytes is one sample of value 16.
    for (int i = 0; i < 22050; ++i) wav += std::string("\x10\x00", 2);  // 0.5 s
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Kept so that standard input can be put back for the tests that run after this one.
    const int saved_stdin = ::dup(STDIN_FILENO);
    ASSERT_GE(::dup2(ends[0], STDIN_FILENO), 0);
    ::close(ends[0]);
    // Writing to a full pipe waits for a reader, so it gets its own thread while the import reads
    // on this one. Closing the write end afterwards is what tells the reader that the recording is
    // over.
    std::thread writer([&] {
        std::size_t sent = 0;
        // A write may take only part of the data, so the loop goes on from the bytes already sent.
        while (sent < wav.size()) {
            const ssize_t n = ::write(ends[1], wav.data() + sent, wav.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    std::ostringstream warnings;
    std::string message;
    sample record;
    // The error is kept as text and checked later: leaving the test while the writer is still
    // joinable would terminate the program.
    try {
        record = import_recording("/dev/stdin", warnings);
    } catch (const kit_error& e) {
        message = e.what();
    }
    // Joined before standard input is restored, because that closes the pipe's last read end, and
    // a write after it would raise SIGPIPE.
    writer.join();
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    EXPECT_EQ(message, "");
    EXPECT_EQ(record.left.size(), 22050u);
    // Nothing was cut, and nothing claims it was.
    EXPECT_EQ(warnings.str(), "");
}

TEST(Import, ReadsOnlyTheFramesOfARange)
{
    kit_test::temp_folder folder;
    std::vector<float> values(1000);
    // No two frames are equal, so a range that is off by one frame cannot pass.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) / 1000.0f;
    kit_test::write_audio_file(folder / "ramp.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, values);
    std::ostringstream warnings;
    // Both ends of the range are included: 100 to 199 is 100 frames, while the iterators below
    // stop before 200.
    const sample trimmed = import_recording(folder / "ramp.wav", warnings, {100, 199});
    EXPECT_EQ(trimmed.left, channel(values.begin() + 100, values.begin() + 200));
    EXPECT_EQ(import_recording(folder / "ramp.wav", warnings, {900, std::nullopt}).left.size(), 100u);
    // The last frame is 999, so 1000 is the smallest offset that must be refused.
    const std::string message =
        kit_test::kit_error_message([&] { import_recording(folder / "ramp.wav", warnings, {1000, std::nullopt}); });
    EXPECT_NE(message.find("the offset 1000 lies past the end of '"), std::string::npos) << message;
    EXPECT_NE(message.find("ramp.wav' (1000 frames)"), std::string::npos) << message;
}

TEST(Import, RefusesADrumWithNoRecordingOrMoreThanFive)
{
    kit_test::temp_folder folder;
    const auto good = folder / "good.wav";
    kit_test::write_audio_file(good, kWav16, 44100, 1, {0.5f, 0.5f});
    // The counts just outside the allowed 1 to 5.
    for (const std::size_t count : {std::size_t{0}, std::size_t{6}}) {
        import_request request = every_drum_from(folder / "kit", good);
        request.recordings[static_cast<std::size_t>(drum::snare)].assign(count, good);
        std::ostringstream warnings;
        EXPECT_THROW(import_kit(request, warnings), kit_error) << count;
    }
}

}  // namespace
