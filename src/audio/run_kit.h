// The kit a run plays: its records, loaded while the questions are answered, and the variants each voice sounds.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>

#include "audio/cymbal_kit.h"
#include "audio/kit_loading.h"
#include "audio/sample.h"
#include "audio/sample_file.h"
#include "score/drum_kit.h"
#include "score/score.h"
#include "score/track_plan.h"

// The drums' 25 records in load order, and the cymbals' when the run plays them.
struct run_kit {
    std::array<sample, kKitFiles> drums;
    std::array<sample_file_report, kKitFiles> drum_reports;
    std::array<sample, kCymbalKitFiles> cymbals;
    std::array<sample_file_report, kCymbalKitFiles> cymbal_reports;
};

// Prints "Loading drum samples." and a mark after every fifth drum file as the loading gets
// there, then a line on err for every file with a problem; folder is empty for the working
// directory. A kit of which no drum file opened is said to be silent.
void finish_loading(const run_kit& kit, kit_load& loading, const std::filesystem::path& folder, std::ostream& out,
                    std::ostream& err, const std::vector<drum>& cymbals);

// The variants a voice of the plan sounds, variants 1 to 5 then its open ones (null where it has
// none): a cymbal's from the files the plan loads for it (the pedal hi-hat's own, or the closed
// hat's where the kit lacks them).
std::array<const sample*, 2 * kOpenVariants> voice_variants(const run_kit& kit, const track_plan& plan, voice which);

// The kit file a record of the kit was read from, as the kit's load order names it
// ("V_23_kick_big_amb.txt"); nullptr for a record that is not the kit's.
const char* kit_file_name_of(const run_kit& kit, const sample* record);
