// Checking a kit folder the way drumdice will read it, file by file.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

struct kit_file_check {
    std::string file_name;
    bool found = false;                 // the file could be opened
    std::size_t frames = 0;             // the frames drumdice plays: the shorter channel
    double peak = 0.0;                  // the largest magnitude of any value
    double first_peak = 0.0;            // the same over the first 50 ms
    double pitch_hz = 0.0;              // as drum_pitch_hz() finds it; 0 when silent
    std::vector<std::string> problems;  // as drumdice words them; empty when clean
};

// The 50 kit files: the drums' 25 in load order, then the cymbals' 25 (entry k is
// kit_file_entry(k)). Throws kit_error when the folder does not exist or is not a folder.
std::vector<kit_file_check> check_kit(const std::filesystem::path& folder);

// Every drum file is there and clean, and every cymbal has all five of its files, clean, or
// none: a kit of the five drums alone is complete.
bool kit_is_complete_and_clean(const std::vector<kit_file_check>& checks);

// What pitch_order_problems() finds in the pitches of the drums' variants.
std::vector<std::string> kit_pitch_problems(const std::vector<kit_file_check>& checks);

// The files whose first 50 ms lie 60 dB or more under their own peak, each as "the first
// 50 ms of V26_snare_tight.txt lie 100 dB under its peak, ...": their hit starts late, and a
// level taken over the start of the file would not see it.
std::vector<std::string> kit_late_start_problems(const std::vector<kit_file_check>& checks);

// One row per file: file, found or missing, frames, seconds, peak, problems (a cymbal's rows
// only where it has any file); then a line that says whether the kit is ready, one for each
// cymbal that has some of its files but not all, whether it can play --cymbals and --ride, and
// whether the pedal hi-hat plays its own files or the closed hi-hat's.
void print_kit_check(const std::filesystem::path& folder, const std::vector<kit_file_check>& checks, std::ostream& out);
