// A run's options and kit, resolved once into its plan.
#include "settings/run_plan.h"

#include <algorithm>

#include "audio/cymbal_kit.h"
#include "styles/styles.h"

track_plan plan_run(const run_options& options, const std::filesystem::path& kit_folder)
{
    track_plan plan;
    plan.voices = run_voices(options.cymbals, options.ride, options.pedal_hat);
    // A style plays the ride beside the hi-hat where the kit has it, as its drummers do.
    if (options.groove.learned() && options.cymbals && !options.ride &&
        missing_cymbal_files(kit_folder, {drum::ride}).empty()) {
        plan.voices.push_back(voice::ride);
        std::sort(plan.voices.begin(), plan.voices.end());  // the table's order is the enum's
    }
    // Each cymbal as the voice that sounds it: the pedal's own files, or the closed hat's.
    plan.cymbal_files = cymbals_to_load(kit_folder, cymbals_of(plan.voices));
    plan.measure = options.measure;
    plan.swing = options.swing;
    plan.loop = options.loop;
    plan.cymbals = options.cymbals;
    plan.style = options.groove.table;
    plan.humanize = options.humanize / 100.0;
    plan.form = options.form;
    return plan;
}
