// Kits from the user's recordings: any rate and channel count in, the kit's format out,
// with duration and pitch kept.
#include <gtest/gtest.h>

#include <cmath>
#include <sndfile.h>
#include <sstream>

#include "audio/drum_kit.h"
#include "audio/kit_problems.h"
#include "audio/sample_file.h"
#include "kit/kit_error.h"
#include "kit/kit_import.h"
#include "kit_test_support.h"

namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFlac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

std::vector<float> interleave(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> out;
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

sample load(const std::filesystem::path& path)
{
    sample record;
    const sample_file_report report = load_sample(record, path.c_str());
    EXPECT_TRUE(report.opened) << path;
    EXPECT_TRUE(sample_file_problems(report, record).empty()) << path;
    return record;
}

std::filesystem::path kit_file(const std::filesystem::path& folder, drum which, int variant)
{
    for (const kit_entry& e : kKitLoadOrder)
        if (e.which == which && e.variant == variant) return folder / e.file_name;
    return {};
}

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
    EXPECT_NEAR(static_cast<double>(record.left.size()), 66150.0, 1.0);
    EXPECT_EQ(record.left, record.right);
    EXPECT_NEAR(kit_test::strongest_frequency(record.left, 10000, 50000, 300.0, 600.0), 440.0, 0.5);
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

    const sample record = load(kit_file(folder / "kit", drum::snare, 3));
    EXPECT_NEAR(static_cast<double>(record.left.size()), 88200.0, 1.0);
    EXPECT_NEAR(kit_test::strongest_frequency(record.left, 10000, 70000, 200.0, 700.0), 300.0, 0.5);
    EXPECT_NEAR(kit_test::strongest_frequency(record.right, 10000, 70000, 200.0, 700.0), 500.0, 0.5);
    // Resampling keeps the level: the sines were written at 0.5.
    EXPECT_NEAR(kit_test::peak(record), 0.5, 0.01);
}

TEST(Import, KeepsTheValuesOfA44100HzFloatRecordingExactly)
{
    kit_test::temp_folder folder;
    const auto wav = folder / "hit.wav";
    const std::vector<float> values = {0.5f, -0.25f, 0.1f, 0.0f, -1.0f, 0.7654321f};
    kit_test::write_audio_file(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, values);
    std::ostringstream warnings;
    import_kit(every_drum_from(folder / "kit", wav), warnings);
    const sample record = load(kit_file(folder / "kit", drum::tom2, 5));
    EXPECT_EQ(record.left, (channel{0.5f, 0.1f, -1.0f}));
    EXPECT_EQ(record.right, (channel{-0.25f, 0.0f, 0.7654321f}));
}

TEST(Import, KeepsTheFirstTwoOfFourChannels)
{
    kit_test::temp_folder folder;
    const auto wav = folder / "four.wav";
    std::vector<float> values;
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
    EXPECT_EQ(record.left.size(), kMaxKitFrames);
    EXPECT_EQ(record.left.back(), 0.0f);
    EXPECT_GT(kit_test::peak(record), 0.45);
}

TEST(Import, UsesFewerThanFiveRecordingsInTurn)
{
    kit_test::temp_folder folder;
    const auto a = folder / "a.wav";
    const auto b = folder / "b.wav";
    kit_test::write_audio_file(a, kWav16, 44100, 1, {0.5f, 0.5f});
    kit_test::write_audio_file(b, kWav16, 44100, 1, {-0.5f, -0.5f, -0.5f});
    import_request request = every_drum_from(folder / "kit", a);
    request.recordings[static_cast<std::size_t>(drum::bass)] = {a, b};
    std::ostringstream warnings;
    import_kit(request, warnings);
    const std::size_t expected_frames[] = {2, 3, 2, 3, 2};
    for (int variant = 1; variant <= 5; ++variant)
        EXPECT_EQ(load(kit_file(folder / "kit", drum::bass, variant)).left.size(), expected_frames[variant - 1])
            << "variant " << variant;
}

TEST(Import, StopsBeforeWritingAnythingWhenARecordingCannotBeRead)
{
    kit_test::temp_folder folder;
    const auto good = folder / "good.wav";
    kit_test::write_audio_file(good, kWav16, 44100, 1, {0.5f, 0.5f});
    kit_test::write_file(folder / "notes.txt", "not audio at all\n");
    kit_test::write_file(folder / "empty.wav", "");

    const struct {
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {folder / "missing.wav", "No such file or directory"},
        {folder / "notes.txt", "WAV, FLAC, AIFF or OGG"},
        {folder / "empty.wav", "WAV, FLAC, AIFF or OGG"},
        {folder.path(), "is a folder"},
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
        EXPECT_FALSE(std::filesystem::exists(folder / "kit")) << c.file;
    }
}

TEST(Import, RefusesADrumWithNoRecordingOrMoreThanFive)
{
    kit_test::temp_folder folder;
    const auto good = folder / "good.wav";
    kit_test::write_audio_file(good, kWav16, 44100, 1, {0.5f, 0.5f});
    for (const std::size_t count : {std::size_t{0}, std::size_t{6}}) {
        import_request request = every_drum_from(folder / "kit", good);
        request.recordings[static_cast<std::size_t>(drum::snare)].assign(count, good);
        std::ostringstream warnings;
        EXPECT_THROW(import_kit(request, warnings), kit_error) << count;
    }
}

}  // namespace
