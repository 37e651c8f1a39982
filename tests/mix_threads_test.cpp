// The mix made on several threads: the same blocks and bytes at any thread count, and a block
// that fails on a worker reported to the reader, leaving no file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/mix.h"
#include "audio/mix_stream.h"
#include "output/run_files.h"
#include "score/track_timing.h"
#include "settings/track_settings.h"
#include "test_support.h"
#include "wav/wav_file.h"

namespace {

constexpr std::int64_t kFrames = 396900;  // tempo 120, one measure, one repetition of each: 97 blocks

// Five tracks of overlapping hits all through the track, each of its own variant of a few
// thousand frames, so that every block holds sound and no two blocks are alike.
struct busy_mix {
    std::array<sample, 5> variants;
    std::array<drum_track, 5> tracks;
    mix_record mix;

    busy_mix()
    {
        test_support::set_track(120, 1, 1, 1);
        for (std::size_t k = 0; k < 5; ++k) {
            sample& v = variants[k];
            for (std::size_t i = 0; i < 3000 + 700 * k; ++i) {
                v.left.push_back(static_cast<float>((i * (k + 3)) % 97) / 97.0f - 0.5f);
                v.right.push_back(static_cast<float>((i * (k + 5)) % 89) / 89.0f - 0.5f);
            }
            strike_line hits;
            for (std::int64_t at = static_cast<std::int64_t>(k) * 311; at < kFrames - 10000;
                 at += 1777 + static_cast<std::int64_t>(k) * 131)
                hits.push_back({static_cast<std::int32_t>(at), 0});
            bind_track(tracks[k], hits, {&v, &v, &v, &v, &v}, kFrames);
        }
        mix_samples(mix, tracks[0], tracks[1], tracks[2], tracks[3], tracks[4]);
    }
};

// The 16-bit PCM of the whole mix, converted block by block on this thread.
std::vector<unsigned char> pcm_of(const sample& held)
{
    std::vector<unsigned char> bytes(4 * held.left.size());
    pcm16_frames(held.left.data(), held.right.data(), held.left.size(), bytes.data());
    return bytes;
}

// The mix of another, but that its block at failing_block throws, on whichever thread makes it.
class failing_mix : public mix_record {
public:
    failing_mix(const mix_record& of, std::int64_t failing_block)
        : failing_from(failing_block * static_cast<std::int64_t>(kBlockFrames))
    {
        inputs = of.inputs;
        left_gains = of.left_gains;
        right_gains = of.right_gains;
        frames = of.frames;
        header = of.header;
    }
    const std::int64_t failing_from;
    void mix_into(std::int64_t from, std::size_t n, float* left, float* right, float* tracks) const override
    {
        if (from == failing_from) throw std::runtime_error("the test's block fails");
        mix_record::mix_into(from, n, left, right, tracks);
    }
};

const block_conversion kPcm16{&pcm16_frames, 4};

}  // namespace

TEST(MixThreads, ConvertedRunsAreTheSameBytesAtAnyThreadCount)
{
    busy_mix m;
    ASSERT_GT(m.mix.frames, 90 * static_cast<std::int64_t>(kBlockFrames));
    const std::vector<unsigned char> expected = pcm_of(test_support::held(m.mix));
    // Reads of the writer's size, and of sizes that end a run inside a block's worth.
    for (const std::size_t most : {16 * kBlockFrames, 5 * kBlockFrames + 100, kBlockFrames}) {
        for (const int threads : {1, 2, 3, 8}) {
            mix_stream stream(m.mix, threads);
            std::vector<unsigned char> got;
            for (std::int64_t from = 0; from < m.mix.frames;) {
                const auto asked = std::min<std::size_t>(most, static_cast<std::size_t>(m.mix.frames - from));
                std::size_t n = 0;
                const unsigned char* bytes = stream.read_converted(from, asked, kPcm16, n);
                ASSERT_NE(bytes, nullptr) << stream.failure();
                ASSERT_GE(n, 1u);
                ASSERT_LE(n, asked);
                got.insert(got.end(), bytes, bytes + 4 * n);
                from += static_cast<std::int64_t>(n);
            }
            EXPECT_TRUE(got == expected) << threads << " threads, reads of at most " << most << " frames";
        }
    }
}

TEST(MixThreads, BlocksAndTheirTracksAreTheSameAtAnyThreadCount)
{
    busy_mix m;
    const sample expected = test_support::held(m.mix);
    std::vector<float> own_tracks(m.mix.track_room_floats());
    for (const int threads : {1, 2, 8}) {
        mix_stream stream(m.mix, threads);
        float left[kBlockFrames], right[kBlockFrames], l[kBlockFrames], r[kBlockFrames];
        for (std::int64_t from = 0; from < m.mix.frames; from += kBlockFrames) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, m.mix.frames - from));
            ASSERT_TRUE(stream.read_block(from, n, left, right));
            ASSERT_TRUE(std::equal(left, left + n, expected.left.begin() + from)) << threads << " threads, " << from;
            ASSERT_TRUE(std::equal(right, right + n, expected.right.begin() + from)) << threads << " threads, " << from;
            // The stems read each track's block of the same read.
            m.mix.mix_into(from, n, l, r, own_tracks.data());
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ(std::memcmp(stream.track_left(k), own_tracks.data() + 2 * k * kBlockFrames, 4 * n), 0)
                    << threads << " threads, track " << k << " at " << from;
        }
    }
}

TEST(MixThreads, ABlockThatFailsOnAWorkerEndsTheReadWithItsReason)
{
    busy_mix m;
    failing_mix failing(m.mix, 40);  // in the third run
    for (const int threads : {1, 2, 4}) {
        mix_stream stream(failing, threads);
        std::int64_t from = 0;
        const unsigned char* bytes = nullptr;
        do {
            std::size_t n = 0;
            bytes = stream.read_converted(from, 16 * kBlockFrames, kPcm16, n);
            if (bytes != nullptr) from += static_cast<std::int64_t>(n);
        } while (bytes != nullptr && from < failing.frames);
        EXPECT_EQ(bytes, nullptr) << threads << " threads";
        EXPECT_EQ(from, 32 * static_cast<std::int64_t>(kBlockFrames)) << threads << " threads: the runs before it";
        EXPECT_NE(stream.failure().find("the test's block fails"), std::string::npos) << stream.failure();
    }
}

TEST(MixThreads, AWavFileWhoseBlockFailsOnAWorkerIsNotWritten)
{
    busy_mix m;
    failing_mix failing(m.mix, 70);
    const test_support::temp_dir dir;
    for (const int threads : {1, 2, 4}) {
        const std::filesystem::path target = dir / std::filesystem::path("t").concat(std::to_string(threads)).concat(".wav");
        filename2 = target.string();
        mix_stream stream(failing, threads);
        WavFileForIO wav;
        ASSERT_EQ(wav.importSample(stream), 1) << wav.error();
        EXPECT_EQ(wav.save(), 0) << threads << " threads";
        EXPECT_NE(wav.error().find("the test's block fails"), std::string::npos) << wav.error();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file, whole or partial";
}

TEST(MixThreads, WholeRunsWriteTheSameFilesWithOneTwoAndTheDefaultThreads)
{
#if !defined(DRUMDICE_DEFAULT_KIT)
    GTEST_SKIP() << "this build makes no default kit";
#else
    // The 16-bit WAV, which the workers convert; the stems, fed the tracks' blocks; and FLAC
    // at 48000 Hz, resampled and encoded beside the mix.
    for (const std::string options : {"--cymbals --style rock", "--cymbals --stems", "--format flac --rate 48000"}) {
        std::vector<std::string> files;
        for (const std::string threads : {"--threads 1", "--threads 2", ""}) {
            const test_support::temp_dir dir;
            std::string arguments = options;
            arguments.append(" ").append(threads).append(" --seed 5 --kit '" DRUMDICE_DEFAULT_KIT "'");
            const auto result = test_support::run_program(DRUMDICE_BINARY, "beat\n120 4 3 2 60 50 50 80\n", dir.path(),
                                                          "", arguments);
            ASSERT_EQ(result.exit_status, 0) << options << " " << threads << ": " << result.err;
            std::string all;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                all.append(entry.path().filename().string()).append(":").append(test_support::read_file(entry.path()));
            files.push_back(all);
        }
        ASSERT_GT(files[0].size(), 1000u);
        EXPECT_TRUE(files[1] == files[0]) << options << ": --threads 2 against 1";
        EXPECT_TRUE(files[2] == files[0]) << options << ": the default against --threads 1";
    }
#endif
}
