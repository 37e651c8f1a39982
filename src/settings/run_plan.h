// The run's plan resolved from its options and its kit, before the first question.
#pragma once

#include <filesystem>

#include "score/track_plan.h"
#include "settings/command_line.h"

// What a run plays: the voices, in the voice table's order, and the cymbal files they sound
// from (a style plays the ride beside the hi-hat where the kit has it); the meter, the swing,
// the loop and the style. The answers are taken into it once the dialogue has them.
track_plan plan_run(const run_options& options, const std::filesystem::path& kit_folder);
