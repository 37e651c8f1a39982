// The WAV writer: 16-bit conversion, header bytes, summary, and writing safely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/sample.h"
#include "audio/sample_source.h"
#include "settings/track_settings.h"
#include "test_support.h"
#include "files/file_replace.h"
#include "output/stem_files.h"
#include "wav/wav_file.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;

sample record_of(channel left, channel right)
{
    sample s;
    s.header = standard_header(static_cast<int>(left.size()));
    s.left = std::move(left);
    s.right = std::move(right);
    return s;
}

std::uint32_t le32_at(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

std::uint16_t le16_at(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Writes the record to dir/name.wav through filename2, as the driver does.
int write_wav(const temp_dir& dir, const std::string& name, const sample& record, WavFileForIO& wav)
{
    filename2 = (dir / (name + ".wav")).string();
    sample_source source(record);
    if (!wav.importSample(source)) return 0;
    return wav.save();
}

}  // namespace

struct pcm_case {
    float value;
    std::int16_t pcm;
};

class Pcm16 : public ::testing::TestWithParam<pcm_case> {};

TEST_P(Pcm16, ClampsMultipliesExactlyAndTruncates)
{
    EXPECT_EQ(pcm16_from_float(GetParam().value), GetParam().pcm) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, Pcm16,
    ::testing::Values(pcm_case{1.0f, 32767}, pcm_case{1.5f, 32767}, pcm_case{-1.0f, -32767},
                      pcm_case{-3.0f, -32767}, pcm_case{0.5f, 16383}, pcm_case{-0.5f, -16383},
                      pcm_case{0.00003f, 0}, pcm_case{static_cast<float>(1.0 / 32767.0), 0},
                      pcm_case{-1.5f, -32767}, pcm_case{std::numeric_limits<float>::infinity(), 32767},
                      pcm_case{-std::numeric_limits<float>::infinity(), -32767},
                      pcm_case{std::numeric_limits<float>::quiet_NaN(), 0}, pcm_case{-0.0f, 0}));

TEST(WavFile, WritesTheHeaderAndFramesLittleEndian)
{
    const temp_dir dir;
    WavFileForIO wav;
    ASSERT_EQ(write_wav(dir, "beat", record_of({1.0f, 0.5f}, {-1.0f, -0.5f}), wav), 1) << wav.error();
    const std::string bytes = read_file(dir / "beat.wav");
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le32_at(bytes, 4), 44u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32_at(bytes, 16), 16u);
    EXPECT_EQ(le16_at(bytes, 20), 1u);
    EXPECT_EQ(le16_at(bytes, 22), 2u);
    EXPECT_EQ(le32_at(bytes, 24), 44100u);
    EXPECT_EQ(le32_at(bytes, 28), 176400u);
    EXPECT_EQ(le16_at(bytes, 32), 4u);
    EXPECT_EQ(le16_at(bytes, 34), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32_at(bytes, 40), 8u);
    const unsigned char frames[8] = {0xFF, 0x7F, 0x01, 0x80, 0xFF, 0x3F, 0x01, 0xC0};
    EXPECT_EQ(std::memcmp(bytes.data() + 44, frames, 8), 0);
}

TEST(WavFile, FollowsTheDataOfALoopWithItsSamplerChunkFieldByField)
{
    const temp_dir dir;
    WavFileForIO wav;
    wav.setLoop(true);
    ASSERT_EQ(write_wav(dir, "loop", record_of({0.5f, 0.25f, 0.0f}, {0.0f, 0.0f, -0.5f}), wav), 1) << wav.error();
    const std::string bytes = read_file(dir / "loop.wav");
    ASSERT_EQ(bytes.size(), 44u + 12u + 68u);
    EXPECT_EQ(le32_at(bytes, 4), bytes.size() - 8) << "the RIFF size counts the chunk";
    EXPECT_EQ(le32_at(bytes, 40), 12u) << "the data chunk holds only the frames";
    const std::size_t at = 56;
    EXPECT_EQ(bytes.substr(at, 4), "smpl");
    // Size, manufacturer, product, nanoseconds a frame, unity note, pitch fraction, SMPTE
    // format and offset, loop count, sampler data; then the loop: identifier, forward, first
    // frame, last frame, fraction, endless.
    const std::uint32_t fields[16] = {60, 0, 0, 22675, 60, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0};
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(le32_at(bytes, at + 4 + 4 * k), fields[k]) << "field " << k;
}

TEST(WavFile, CarriesFrameCountsAbove65535Whole)
{
    const temp_dir dir;
    WavFileForIO wav;
    ASSERT_EQ(write_wav(dir, "long", record_of(channel(70000, 0.25f), channel(70000, 0.0f)),
                        wav),
              1);
    const std::string bytes = read_file(dir / "long.wav");
    EXPECT_EQ(bytes.size(), 44u + 4 * 70000);
    EXPECT_EQ(le32_at(bytes, 4), 4u * 70000 + 36);
    EXPECT_EQ(le32_at(bytes, 40), 4u * 70000);
}

TEST(WavFile, WritesEveryFrameAcrossBlockAndWriteBoundaries)
{
    // More frames than one buffered write holds, with the clamp's edge values spread over them.
    const float edges[] = {1.5f, -1.5f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), 0.5f, -0.5f, 0.0f};
    const std::size_t frames = 16 * 4096 + 4096 + 17;
    channel left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = i % 9 == 0 ? edges[i % 8] : static_cast<float>(i % 1000) / 1000.0f;
        right[i] = -left[i];
    }
    const sample record = record_of(left, right);
    const temp_dir dir;
    WavFileForIO wav;
    ASSERT_EQ(write_wav(dir, "edges", record, wav), 1) << wav.error();
    const std::string bytes = read_file(dir / "edges.wav");
    ASSERT_EQ(bytes.size(), 44 + 4 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(static_cast<std::int16_t>(le16_at(bytes, 44 + 4 * i)), pcm16_from_float(left[i])) << i;
        ASSERT_EQ(static_cast<std::int16_t>(le16_at(bytes, 46 + 4 * i)), pcm16_from_float(right[i])) << i;
    }
}

TEST(WavFile, SizesTracksLongerThanTwentyFiveMinutesWithoutOverflow)
{
    // 2 x 67108864 x 16 passes 32 bits although the 256 MiB image does not.
    sample record;
    record.header = standard_header(67108864);
    sample_source source(record);
    WavFileForIO wav;
    ASSERT_EQ(wav.importSample(source), 1) << wav.error();
    unsigned char header[44];
    wav.headerBytes(header);
    const std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    EXPECT_EQ(le32_at(bytes, 4), 268435492u);
    EXPECT_EQ(le32_at(bytes, 40), 268435456u);
}

TEST(WavFile, WritesAnEmptyMixAsA44ByteFile)
{
    const temp_dir dir;
    WavFileForIO wav;
    ASSERT_EQ(write_wav(dir, "empty", record_of({}, {}), wav), 1);
    const std::string bytes = read_file(dir / "empty.wav");
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(le32_at(bytes, 4), 36u);
    EXPECT_EQ(le32_at(bytes, 40), 0u);
    EXPECT_NE(std::string(wav.getSummary().get()).find(" DataSize: 0\n"), std::string::npos);
}

TEST(WavFile, ReplacesALongerFileCompletely)
{
    const temp_dir dir;
    test_support::write_file(dir / "beat.wav", std::string(10000, 'x'));
    WavFileForIO wav;
    ASSERT_EQ(write_wav(dir, "beat", record_of({0.5f}, {0.5f}), wav), 1);
    EXPECT_EQ(std::filesystem::file_size(dir / "beat.wav"), 48u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

TEST(WavFile, SummarisesTheFormatFields)
{
    const temp_dir dir;
    WavFileForIO wav;
    ASSERT_EQ(write_wav(dir, "s", record_of(channel(573300, 0.0f), channel(573300, 0.0f)),
                        wav),
              1);
    EXPECT_STREQ(wav.getSummary().get(),
                 " Format: 1\n Channels: 2\n SampleRate: 44100\n ByteRate: 176400\n BlockAlign: 4\n"
                 " BitsPerSample: 16\n DataSize: 573300\n");
}

TEST(WavFile, WritesSilenceForFramesTheChannelsDoNotHold)
{
    const temp_dir dir;
    sample record = record_of({0.5f, 0.5f, 0.5f}, {0.5f});
    record.header = standard_header(4);
    WavFileForIO wav;
    ASSERT_EQ(write_wav(dir, "short", record, wav), 1);
    const std::string bytes = read_file(dir / "short.wav");
    ASSERT_EQ(bytes.size(), 44u + 16);
    EXPECT_EQ(le16_at(bytes, 44), 16383u);
    EXPECT_EQ(le16_at(bytes, 48), 0u);
    EXPECT_EQ(le32_at(bytes, 56), 0u);
}

TEST(WavFile, RefusesHeadersItCannotWrite)
{
    for (const std::string& header : {std::string("[ASCII 44100Hz, Channels: 1, Samples: 4, Flags: 0]"),
                                     std::string("[ASCII 44100Hz, Channels: 2, Samples: -4, Flags: 0]"),
                                     std::string("[ASCII 44100Hz, Channels: 2, Samples: 999999999999, Flags: 0]"),
                                     std::string("no header"), std::string("Hz")}) {
        sample record = record_of({0.5f}, {0.5f});
        record.header = header;
        sample_source source(record);
        WavFileForIO wav;
        EXPECT_EQ(wav.importSample(source), 0) << header;
        EXPECT_EQ(wav.save(), 0) << header;
        EXPECT_FALSE(wav.error().empty());
    }
}

TEST(WavFile, ReportsAFailedWriteAndKeepsTheEarlierFile)
{
    const temp_dir dir;
    WavFileForIO wav;
    const sample record = record_of({0.5f}, {0.5f});
    sample_source source(record);
    filename2 = (dir / "missing-folder" / "beat.wav").string();
    ASSERT_EQ(wav.importSample(source), 1);
    EXPECT_EQ(wav.save(), 0);
    EXPECT_NE(wav.error().find("missing-folder/beat.wav"), std::string::npos) << wav.error();
    EXPECT_NE(wav.error().find("No such file or directory"), std::string::npos) << wav.error();

    if (geteuid() != 0) {  // root writes into read-only folders anyway
        test_support::write_file(dir / "beat.wav", "earlier");
        chmod(dir.path().c_str(), 0500);
        filename2 = (dir / "beat.wav").string();
        ASSERT_EQ(wav.importSample(source), 1);
        EXPECT_EQ(wav.save(), 0);
        chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(read_file(dir / "beat.wav"), "earlier");
    }
}

TEST(WavFile, RefusesAPathLongerThanItsBuffer)
{
    WavFileForIO wav;
    filename2 = std::string(250, 'p') + ".wav";
    const sample record = record_of({0.5f}, {0.5f});
    sample_source source(record);
    ASSERT_EQ(wav.importSample(source), 1);
    EXPECT_EQ(wav.save(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::string(199, 'p')));
}

class InterruptedWrite : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedWrite, RemovesTheTemporaryFileKeepsTheEarlierOneAndEndsAsTheSignalDoes)
{
    const temp_dir dir;
    test_support::write_file(dir / "beat.wav", "an earlier take");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};  // SIGQUIT and its kind would dump one
        setrlimit(RLIMIT_CORE, &no_core);
        // As a plain build leaves the faults, which a sanitizer's own handler takes over.
        std::signal(GetParam(), SIG_DFL);
        replacement_file file((dir / "beat.wav").string());
        const std::string half(100000, 'x');
        if (!file.create().empty() || !file.write(half.data(), half.size()).empty()) _exit(3);
        raise(GetParam());
        _exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(read_file(dir / "beat.wav"), "an earlier take");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "the temporary file was left";
}

// Every signal whose default action ends the process, not only the interrupts: the faults
// too, since a crash part-way must not leave hundreds of megabytes behind.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWrite,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                           SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGABRT, SIGRTMIN + 2,
                                           SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS));

TEST(CrashDuringWrite, RemovesTheTemporaryFileAndEndsAsTheFaultDoes)
{
    // A real fault, not a raised signal: a write to a page that may not be written. The
    // handler removes the file, and the faulting write, tried again, ends the process.
    const temp_dir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::signal(SIGSEGV, SIG_DFL);
        void* const page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) _exit(3);
        replacement_file file((dir / "beat.wav").string());
        if (!file.create().empty() || !file.write("RIFF", 4).empty()) _exit(3);
        *static_cast<volatile char*>(page) = 1;
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) ADD_FAILURE() << "left " << entry.path();
}

TEST(InterruptedRun, RemovesEveryTemporaryOfARunWithMidiAndStems)
{
    // The state of a run writing its WAV file: the MIDI file finished but not yet in place,
    // five stems and the WAV file under way. An interrupt must remove all seven.
    const temp_dir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string name = (dir / "beat").string();
        replacement_file midi(name + ".mid");
        if (!midi.create().empty() || !midi.write("MThd", 4).empty() || !midi.finish().empty()) _exit(3);
        stem_files stems(name);
        if (!stems.create().empty()) _exit(3);
        replacement_file wav(name + ".wav");
        if (!wav.create().empty() || !wav.write("RIFF", 4).empty()) _exit(3);
        if (std::distance(std::filesystem::directory_iterator(dir.path()), {}) != 7) _exit(5);
        raise(SIGINT);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) ADD_FAILURE() << "left " << entry.path();
}

TEST(SignalDuringWrite, ThatWasIgnoredStaysIgnored)
{
    // A file-size limit must fail a write that the program reports (SIGXFSZ is ignored for
    // that), and a run under nohup must go on through a hang-up.
    const temp_dir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        replacement_file file((dir / "beat.wav").string());
        if (!file.create().empty()) _exit(3);
        raise(SIGXFSZ);
        raise(SIGHUP);
        _exit(file.commit().empty() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "beat.wav"));
}

TEST(ReplacementFile, RemovesOnlyItsOwnTemporariesOfItsNameWhoseWriterHasEnded)
{
    const temp_dir dir;
    const std::string target = (dir / "beat.wav").string();

    // A writer killed outright leaves its temporary behind, unlocked.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        replacement_file file(target);
        if (!file.create().empty() || !file.write("half", 4).empty()) _exit(3);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> abandoned;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        abandoned.push_back(entry.path().filename().string());
    ASSERT_EQ(abandoned.size(), 1u);
    abandoned.push_back(temporary_name("beat.wav", 0x12345678));

    // A live writer's temporary, whatever process or PID namespace it runs in: its lock is
    // held, so it stays, and that writer finishes.
    replacement_file live(target);
    ASSERT_EQ(live.create(), "");
    ASSERT_EQ(live.write("live", 4), "");

    // Named like a temporary but not drumdice's own: the form of earlier versions (whose
    // process is gone), a check that does not match, capitals, another target's name.
    const std::string own = temporary_name("beat.wav", 0xcafe0001).substr(9);  // "part-..."
    std::string wrong_check = "beat.wav." + own;
    wrong_check.back() = wrong_check.back() == '0' ? '1' : '0';
    std::string capitals = "beat.wav." + own;
    for (char& c : capitals) c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    const std::vector<std::string> kept = {"beat.wav.part-999999-0", wrong_check, capitals,
                                           temporary_name("other.wav", 7),
                                           "xbeat.wav." + own, "beat.wav." + own + "0", "beat.wav.part-"};
    for (const std::string& name : abandoned) test_support::write_file(dir / name, "left by a killed run");
    for (const std::string& name : kept) test_support::write_file(dir / name, "kept");
    // Nor is a link or a folder of the very form removed, nor what the link leads to.
    std::filesystem::create_symlink(dir / "kept", dir / temporary_name("beat.wav", 1));
    test_support::write_file(dir / "kept", "kept");
    std::filesystem::create_directory(dir / temporary_name("beat.wav", 2));

    ASSERT_EQ(replace_file(target, {{"new", 3}}), "");
    for (const std::string& name : abandoned) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / temporary_name("beat.wav", 1)));
    EXPECT_TRUE(std::filesystem::exists(dir / "kept"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / temporary_name("beat.wav", 2)));
    EXPECT_EQ(read_file(dir / "beat.wav"), "new");
    EXPECT_TRUE(std::filesystem::exists(live.temporary_path())) << "a live writer's temporary was removed";
    EXPECT_EQ(live.commit(), "");
    EXPECT_EQ(read_file(dir / "beat.wav"), "live");
}

TEST(ReplacementFile, KeepsALiveWritersTemporaryWhenARunInAnotherPidNamespaceWritesTheSameName)
{
    // Containers sharing a folder: the writer's process id means nothing in the other
    // namespace, its lock does.
    if (std::system("unshare --pid --fork --mount-proc true 2>/dev/null") != 0)
        GTEST_SKIP() << "no new PID namespace can be made here";
    const temp_dir dir;
    test_support::write_tiny_kit(dir.path());
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        replacement_file file((dir / "beat.wav").string());
        char byte = 0;
        if (!file.create().empty() || !file.write("live", 4).empty() || write(ready[1], "r", 1) != 1 ||
            read(go[0], &byte, 1) != 1)
            _exit(3);
        _exit(file.commit().empty() ? 0 : 4);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const auto other = test_support::run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50\n", dir.path(),
                                                 "unshare --pid --fork --mount-proc", "--seed 1");
    EXPECT_EQ(other.exit_status, 0) << other.err;
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the live writer lost its temporary";
    EXPECT_EQ(read_file(dir / "beat.wav"), "live");
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

namespace {

// What a flush to disk saw of the target, and how often it ran; a test's own flush.
std::string g_target_at_sync;
std::string g_sync_target_path;
int g_syncs = 0;

}  // namespace

TEST(ReplacementFile, FlushesTheFileToDiskBeforeItsRename)
{
    const temp_dir dir;
    test_support::write_file(dir / "beat.wav", "old");
    g_sync_target_path = (dir / "beat.wav").string();
    g_syncs = 0;
    replacement_file file(g_sync_target_path);
    file.set_sync([](int fd) {
        ++g_syncs;
        g_target_at_sync = read_file(g_sync_target_path);
        return ::fsync(fd);
    });
    ASSERT_EQ(file.create(), "");
    ASSERT_EQ(file.write("new", 3), "");
    ASSERT_EQ(file.commit(), "");
    EXPECT_EQ(g_syncs, 1);
    EXPECT_EQ(g_target_at_sync, "old") << "the rename came before the flush";
    EXPECT_EQ(read_file(dir / "beat.wav"), "new");
}

TEST(ReplacementFile, ReportsAFailedFlushToDiskAndKeepsTheEarlierFile)
{
    const temp_dir dir;
    test_support::write_file(dir / "beat.wav", "old");
    replacement_file file((dir / "beat.wav").string());
    file.set_sync([](int) {
        errno = EIO;
        return -1;
    });
    ASSERT_EQ(file.create(), "");
    ASSERT_EQ(file.write("new", 3), "");
    const std::string failure = file.commit();
    EXPECT_NE(failure.find("beat.wav"), std::string::npos) << failure;
    EXPECT_NE(failure.find("Input/output error"), std::string::npos) << failure;
    EXPECT_EQ(read_file(dir / "beat.wav"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "the temporary file was left";
}

TEST(ReplacementFile, PutsTheWholeFileInPlaceOnlyAtCommit)
{
    const temp_dir dir;
    test_support::write_file(dir / "kit.txt", "old");
    {
        replacement_file file((dir / "kit.txt").string());
        ASSERT_EQ(file.create(), "");
        ASSERT_EQ(file.write("new text", 8), "");
        EXPECT_EQ(read_file(dir / "kit.txt"), "old");
    }  // dropped without commit
    EXPECT_EQ(read_file(dir / "kit.txt"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    replacement_file file((dir / "kit.txt").string());
    ASSERT_EQ(file.create(), "");
    ASSERT_EQ(file.write("new text", 8), "");
    ASSERT_EQ(file.commit(), "");
    EXPECT_EQ(read_file(dir / "kit.txt"), "new text");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WavFile, SavedUnplacedKeepsTheEarlierFileUntilPlacedAndThenIsWhatSaveWrites)
{
    const temp_dir dir;
    const sample record = record_of({0.5f, -0.25f}, {0.125f, 1.0f});
    WavFileForIO saved;
    ASSERT_EQ(write_wav(dir, "saved", record, saved), 1);

    test_support::write_file(dir / "beat.wav", "earlier");
    filename2 = (dir / "beat.wav").string();
    sample_source source(record);
    WavFileForIO wav;
    ASSERT_EQ(wav.importSample(source), 1);
    ASSERT_EQ(wav.saveUnplaced(), 1) << wav.error();
    EXPECT_EQ(read_file(dir / "beat.wav"), "earlier");
    ASSERT_EQ(wav.place(), 1) << wav.error();
    EXPECT_EQ(read_file(dir / "beat.wav"), read_file(dir / "saved.wav"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "a temporary was left";
    EXPECT_EQ(wav.place(), 0) << "placed twice";
}
