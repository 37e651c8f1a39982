// Shared fixtures for the tests: temporary folders, piped input, files, settings.
#pragma once

#include <filesystem>
#include <optional>
#include <sndfile.h>
#include <string>
#include <vector>

#include "audio/mix.h"
#include "audio/render.h"
#include "audio/sample.h"
#include "settings/console_input.h"
#include "score/meter.h"
#include "score/track_plan.h"

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes a folder the working directory for as long as it lives.
class working_dir {
public:
    explicit working_dir(const std::filesystem::path& dir);
    ~working_dir();
    working_dir(const working_dir&) = delete;
    working_dir& operator=(const working_dir&) = delete;

private:
    std::filesystem::path previous_;
};

// A console_input that reads the given bytes and then ends.
class scripted_input {
public:
    explicit scripted_input(const std::string& bytes);
    ~scripted_input();
    scripted_input(const scripted_input&) = delete;
    scripted_input& operator=(const scripted_input&) = delete;
    console_input& in() { return input_; }

private:
    int fd_;
    console_input input_;
};

// Sets (or, given no value, unsets) an environment variable for as long as it lives, then
// puts back what was there.
class scoped_env {
public:
    scoped_env(const char* name, const char* value);
    ~scoped_env();
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string name_;
    bool was_set_;
    std::string previous_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
// The 25 kit files in the folder, each two quiet frames: a kit for runs about something else.
void write_tiny_kit(const std::filesystem::path& folder);
std::string read_file(const std::filesystem::path& path);
// A WAV file's values as floats, channels interleaved, read with libsndfile (not with anything
// of drumdice's), and its format into info when given; none if it cannot be read.
std::vector<float> read_float_wav(const std::filesystem::path& path, SF_INFO* info = nullptr);

// Sets the track settings the audio stages read and track_length with them.
void set_track(int bpm, int measures, int phrase_reps, int complete_reps);

// A plan of the meter whose answers are those the track settings hold now.
track_plan plan_from_settings(const meter& measure = kFourFour);
// The same in measures of the meter, in sixteenths where it says so.
void set_track(int bpm, int measures, int phrase_reps, int complete_reps, const meter& measure);

// A styled run's plan with cymbals under the track settings: the drums, the crash and the pedal
// hi-hat, the hi-hat and the ride where asked; a loop, or a track that ends on its closing hit.
track_plan styled_plan(const style_table& style, const meter& measure, bool hat, bool ride, bool loop = false);

// The whole track as a held record, rendered block by block in blocks of the given size.
sample rendered(const drum_track& track, std::size_t block_frames = 4096);

// The mix as a held record of its frames after the trim, made block by block.
sample held(mix_record& mix);

// A track of the given length whose only hit is the variant at frame 0.
drum_track single_hit(const sample& variant, std::int64_t frames);

// The result of running a program with the given standard input.
struct process_result {
    int exit_status;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};
process_result run_program(const std::string& program, const std::string& input,
                           const std::filesystem::path& working_directory, const std::string& shell_prefix = "",
                           const std::string& arguments = "");

// What a shell command prints on standard output; none when it cannot start or exits other than 0.
std::optional<std::string> command_output(const std::string& command);

}  // namespace test_support
