// Shared fixtures for the tests.
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "score/drum_kit.h"
#include "settings/track_settings.h"

namespace test_support {

temp_dir::temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "drumdice-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir()
{
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

working_dir::working_dir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

working_dir::~working_dir() { std::filesystem::current_path(previous_); }

namespace {

int fd_holding(const std::string& bytes)
{
    FILE* file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("tmpfile failed");
    const int fd = dup(fileno(file));
    std::fclose(file);
    if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write failed");
    lseek(fd, 0, SEEK_SET);
    return fd;
}

}  // namespace

scripted_input::scripted_input(const std::string& bytes) : fd_(fd_holding(bytes)), input_(fd_) {}

scripted_input::~scripted_input() { ::close(fd_); }

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

namespace {

// A held record of frames [0, frames), filled block by block by fill(from, n, left, right).
template <class Fill>
sample held_record(const std::string& header, std::int64_t frames, std::size_t block_frames, Fill fill)
{
    sample record;
    record.header = header;
    const auto count = static_cast<std::size_t>(frames);
    record.left.resize(count);
    record.right.resize(count);
    for (std::size_t from = 0; from < count; from += block_frames)
        fill(static_cast<std::int64_t>(from), std::min(block_frames, count - from), record.left.data() + from,
             record.right.data() + from);
    return record;
}

}  // namespace

sample rendered(const drum_track& track, std::size_t block_frames)
{
    return held_record(track.header, track.frames, block_frames,
                       [&](std::int64_t from, std::size_t n, float* left, float* right) {
                           render_block(track, from, n, left, right);
                       });
}

sample held(mix_record& mix)
{
    return held_record(mix.header, mix.frames, kBlockFrames,
                       [&](std::int64_t from, std::size_t n, float* left, float* right) {
                           mix.read_block(from, n, left, right);
                       });
}

std::vector<float> read_float_wav(const std::filesystem::path& path, SF_INFO* format)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (format != nullptr) *format = info;
    if (file == nullptr) return {};
    std::vector<float> values(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, values.data(), info.frames);
    sf_close(file);
    return values;
}

drum_track single_hit(const sample& variant, std::int64_t frames)
{
    drum_track track;
    track.header = standard_header(static_cast<int>(frames));
    track.frames = frames;
    track.variants = {&variant, &variant, &variant, &variant, &variant};
    track.hits.push_back({0, 0});
    track.longest_hit = static_cast<std::int64_t>(std::min(variant.left.size(), variant.right.size()));
    track.sound_end = std::min(frames, track.longest_hit);
    return track;
}

void set_track(int bpm, int measures, int phrase_reps, int complete_reps)
{
    BPM = bpm;
    Number_of_Measures = measures;
    Number_of_phrase_reps = phrase_reps;
    Number_of_complete_reps = complete_reps;
    track_length = (phrase_reps + 1) * measures * complete_reps * 8;
    Slots_per_quarter = 2;
}

void set_track(int bpm, int measures, int phrase_reps, int complete_reps, const meter& measure)
{
    set_track(bpm, measures, phrase_reps, complete_reps);
    track_length = (phrase_reps + 1) * measures * complete_reps * measure.slots_per_measure();
    Slots_per_quarter = measure.slots_per_quarter();
}

track_plan styled_plan(const style_table& style, const meter& measure, bool hat, bool ride, bool loop)
{
    track_plan plan;
    plan.voices = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare};
    if (hat) plan.voices.push_back(voice::hihat);
    plan.voices.push_back(voice::crash);
    if (ride) plan.voices.push_back(voice::ride);
    plan.voices.push_back(voice::pedal_hat);
    plan.measure = measure;
    plan.loop = loop;
    plan.cymbals = true;
    plan.style = &style;
    plan.take_answers(track_answers::from_settings());
    return plan;
}

void write_tiny_kit(const std::filesystem::path& folder)
{
    for (const kit_entry& entry : kKitLoadOrder) write_file(folder / entry.file_name, "[tiny kit]\n0.1\n-0.1\n0.05\n-0.05\n");
}

scoped_env::scoped_env(const char* name, const char* value) : name_(name)
{
    const char* previous = std::getenv(name);
    was_set_ = previous != nullptr;
    if (was_set_) previous_ = previous;
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

scoped_env::~scoped_env()
{
    if (was_set_)
        ::setenv(name_.c_str(), previous_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

process_result run_program(const std::string& program, const std::string& input,
                           const std::filesystem::path& working_directory, const std::string& shell_prefix,
                           const std::string& arguments)
{
    const temp_dir io;
    write_file(io / "in", input);
    const std::string command = "cd '" + working_directory.string() + "' && " + shell_prefix + " timeout 60 '" + program +
                                "' " + arguments + " < '" + (io / "in").string() + "' > '" + (io / "out").string() + "' 2> '" +
                                (io / "err").string() + "'";
    const int status = std::system(command.c_str());
    process_result result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(io / "out");
    result.err = read_file(io / "err");
    return result;
}

std::optional<std::string> command_output(const std::string& command)
{
    FILE* const pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return text;
}

track_plan plan_from_settings(const meter& measure)
{
    track_plan plan;
    plan.measure = measure;
    plan.take_answers(track_answers::from_settings());
    return plan;
}

}  // namespace test_support
