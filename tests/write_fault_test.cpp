// A write or a seek that fails, at every place it can in the MIDI file, the stems and the WAV
// file: the run says which file, exits 1 and leaves no file of its own behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "output/drum_midi.h"
#include "settings/drumdice_run.h"
#include "test_support.h"
#include "files/file_replace.h"

namespace {

namespace fs = std::filesystem;
using test_support::temp_dir;

enum class call { write, seek };

// Counts the writes and the seeks on the temporaries of one file, and fails the one asked for.
// A temporary is known by its name, which begins with the file's.
struct fault_plan {
    std::string file_name;  // "beat.mid"
    call failing = call::write;
    int fail_at = 0;        // 1 for the first call of that kind; 0: none fails
    int writes = 0;
    int seeks = 0;
    bool failed = false;
};
fault_plan* g_plan = nullptr;

bool is_planned_file(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string name = fs::path(std::string(target, static_cast<std::size_t>(n))).filename().string();
    return name.rfind(g_plan->file_name + ".part-", 0) == 0;
}

// Whether this call is the one to fail.
bool fails(int fd, call kind)
{
    if (g_plan == nullptr || !is_planned_file(fd)) return false;
    const int count = kind == call::write ? ++g_plan->writes : ++g_plan->seeks;
    if (kind != g_plan->failing || count != g_plan->fail_at) return false;
    g_plan->failed = true;
    return true;
}

ssize_t planned_write(int fd, const void* data, std::size_t size)
{
    if (fails(fd, call::write)) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}

off_t planned_seek(int fd, off_t offset, int whence)
{
    if (fails(fd, call::seek)) {
        errno = EIO;
        return -1;
    }
    return ::lseek(fd, offset, whence);
}

// What the message says of the failed call.
std::string reason(call kind) { return std::strerror(kind == call::write ? ENOSPC : EIO); }

// The plan holds for as long as this lives.
class planned_calls {
public:
    explicit planned_calls(fault_plan& plan) : previous_(set_file_calls({&planned_write, &planned_seek}))
    {
        g_plan = &plan;
    }
    ~planned_calls()
    {
        g_plan = nullptr;
        set_file_calls(previous_);
    }
    planned_calls(const planned_calls&) = delete;
    planned_calls& operator=(const planned_calls&) = delete;

private:
    file_calls previous_;
};

std::set<std::string> files_in(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct run_result {
    int status;
    std::string err;
};

// A short run at 500 BPM, so that a stem is a few blocks long.
run_result run_in(const temp_dir& dir, const run_options& options)
{
    const test_support::working_dir here(dir.path());
    test_support::scripted_input input("beat\n500 1 1 1 100 100 100\n");
    std::ostringstream out, err;
    const int status = run_drumdice(input.in(), out, err, 11, options);
    return {status, err.str()};
}

// A run of every file: the MIDI file, the track's, the stems and the onsets, in one format or another.
struct run_case {
    const char* label;
    bool loop;
    sound_format format;
    std::vector<std::string> files;
};

run_options with(const run_case& c)
{
    run_options options;
    options.midi = options.stems = options.onsets = true;
    options.loop = c.loop;
    options.format = c.format;
    return options;
}

std::vector<std::string> run_files(const char* extension)
{
    std::vector<std::string> files = {"beat.mid", std::string("beat") + extension};
    for (const char* stem : {"kick", "tom1", "tom2", "floor", "snare"})
        files.push_back(std::string("beat-") + stem + extension);
    files.emplace_back("beat.onsets.csv");
    return files;
}

}  // namespace

TEST(WriteFaults, AtEveryWriteAndSeekOfEveryFileOfARunFailTheRunAndLeaveNoFileOfIt)
{
    const run_case cases[] = {
        {"", false, {}, run_files(".wav")},
        {" with --loop", true, {}, run_files(".wav")},
        // libsndfile and libFLAC write these, through the same checked calls.
        {" with --format flac", false, {find_format("flac"), 44100}, run_files(".flac")},
        {" with --loop --format flac", true, {find_format("flac"), 44100}, run_files(".flac")},
        {" with --format wav24 --rate 48000", false, {find_format("wav24"), 48000}, run_files(".wav")},
    };
    for (const run_case& c : cases) {
        const temp_dir dir;
        test_support::write_tiny_kit(dir.path());
        const std::set<std::string> kit = files_in(dir.path());
        for (const std::string& name : c.files) {
            // How many of each call the file takes when nothing fails.
            fault_plan counted{name};
            {
                const planned_calls calls(counted);
                ASSERT_EQ(run_in(dir, with(c)).status, 0) << c.label;
            }
            EXPECT_GT(counted.writes, 0) << name;
            // libsndfile goes back to a stem's header to put its sizes in.
            if (name.find('-') != std::string::npos) {
                EXPECT_GT(counted.seeks, 0) << name;
            }
            for (const std::string& f : c.files) fs::remove(dir / f);
            ASSERT_EQ(files_in(dir.path()), kit);

            for (const call kind : {call::write, call::seek}) {
                const int positions = kind == call::write ? counted.writes : counted.seeks;
                for (int k = 1; k <= positions; ++k) {
                    fault_plan plan{name, kind, k};
                    run_result result{};
                    {
                        const planned_calls calls(plan);
                        result = run_in(dir, with(c));
                    }
                    const std::string where =
                        name + (kind == call::write ? " write " : " seek ") + std::to_string(k) + c.label;
                    ASSERT_TRUE(plan.failed) << where;
                    EXPECT_EQ(result.status, 1) << where;
                    // The failure itself, not a later call on the file it left broken.
                    EXPECT_NE(result.err.find("drumdice: cannot write '" + name + "': " + reason(kind)),
                              std::string::npos)
                        << where << ": " << result.err;
                    EXPECT_EQ(files_in(dir.path()), kit) << where;
                }
            }
        }
    }
}

TEST(WriteFaults, AtEveryWriteAndSeekOfALongMidiFileAreReportedAndRemoveIt)
{
    // Tracks longer than the writer's buffer, whose lengths go in by seeks back.
    const temp_dir dir;
    strike_line track;
    for (std::int32_t k = 0; k < 20000; ++k) track.push_back({k * 2646, static_cast<std::int16_t>(k % 5)});
    const std::vector<midi_part> parts = {{"Bass drum", 36, &track}, {"Snare", 38, &track}};
    const std::string path = (dir / "long.mid").string();
    const auto write = [&](fault_plan& plan) {
        const planned_calls calls(plan);
        replacement_file file(path);
        std::string failure = file.create();
        if (failure.empty()) failure = write_drum_midi(file, "long", 500, parts);
        // Checked before the file object goes: the failure itself removed the temporary.
        EXPECT_TRUE(failure.empty() || fs::is_empty(dir.path())) << failure;
        if (failure.empty()) failure = file.commit();
        return failure;
    };
    fault_plan counted{"long.mid"};
    ASSERT_EQ(write(counted), "");
    EXPECT_GE(counted.seeks, 4) << "two tracks past the buffer: a seek back and on for each";
    fs::remove(path);
    for (const call kind : {call::write, call::seek})
        for (int k = 1; k <= (kind == call::write ? counted.writes : counted.seeks); ++k) {
            fault_plan plan{"long.mid", kind, k};
            const std::string failure = write(plan);
            ASSERT_TRUE(plan.failed);
            EXPECT_EQ(failure, "cannot write '" + path + "': " + reason(kind));
            EXPECT_TRUE(fs::is_empty(dir.path()));
        }
}

namespace {

int g_renames = 0;       // renames so far
int g_failing_rename = 0;  // the one that fails with EIO, from 1

int counted_rename(const char* from, const char* to)
{
    if (++g_renames == g_failing_rename) {
        errno = EIO;
        return -1;
    }
    return ::rename(from, to);
}

}  // namespace

TEST(WriteFaults, ARenameThatFailsPartWayThroughASetSaysWhichFilesAreThisRunsAndWhichStillAnEarlierRuns)
{
    // The set in the order it is put in place: the track, the MIDI file, the stems.
    const std::vector<std::string> set = {"beat.wav",       "beat.mid",       "beat-kick.wav", "beat-tom1.wav",
                                          "beat-tom2.wav",  "beat-floor.wav", "beat-snare.wav"};
    const std::string not_written = "cannot put the new file in place at 'beat.wav': " + std::string(std::strerror(EIO)) +
                                    "; no file of this run was written, and earlier files of those names are unchanged.";
    const struct {
        int failing;
        std::string outcome;
    } cases[] = {
        {1, not_written},
        {2, "cannot put the new file in place at 'beat.mid': " + std::string(std::strerror(EIO)) +
                "; the track was written to beat.wav, but beat.mid, beat-kick.wav, beat-tom1.wav, beat-tom2.wav, "
                "beat-floor.wav and beat-snare.wav were not: earlier files of those names, if any, are still there."},
        {3, "cannot put the new file in place at 'beat-kick.wav': " + std::string(std::strerror(EIO)) +
                "; the track was written to beat.wav, and beat.mid with it, but beat-kick.wav, beat-tom1.wav, "
                "beat-tom2.wav, beat-floor.wav and beat-snare.wav were not: earlier files of those names, if any, "
                "are still there."},
        {7, "cannot put the new file in place at 'beat-snare.wav': " + std::string(std::strerror(EIO)) +
                "; the track was written to beat.wav, and beat.mid, beat-kick.wav, beat-tom1.wav, beat-tom2.wav and "
                "beat-floor.wav with it, but beat-snare.wav was not: an earlier file of that name, if any, is still "
                "there."},
    };
    for (const auto& c : cases) {
        const temp_dir dir;
        test_support::write_tiny_kit(dir.path());
        const std::set<std::string> kit = files_in(dir.path());
        for (const std::string& name : set) test_support::write_file(dir / name, "earlier");
        g_renames = 0;
        g_failing_rename = c.failing;
        run_result result{};
        {
            file_calls calls;
            calls.rename = &counted_rename;
            const file_calls previous = set_file_calls(calls);
            run_options options = with({"", false, {}, {}});
            options.onsets = false;  // the set as the described run writes it
            result = run_in(dir, options);
            set_file_calls(previous);
        }
        const std::string where = "rename " + std::to_string(c.failing);
        EXPECT_EQ(result.status, 1) << where;
        EXPECT_EQ(result.err, "drumdice: " + c.outcome + "\n") << where;
        // Those before the one that failed are new, the rest as they were; no temporary stays.
        for (std::size_t k = 0; k < set.size(); ++k)
            EXPECT_EQ(test_support::read_file(dir / set[k]) == "earlier", static_cast<int>(k) + 1 >= c.failing)
                << where << ": " << set[k];
        std::set<std::string> expected = kit;
        expected.insert(set.begin(), set.end());
        EXPECT_EQ(files_in(dir.path()), expected) << where;
    }
}
