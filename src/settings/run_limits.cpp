// Size checks for the dialogue, in 64 bits so that no answer can overflow them.
#include "settings/run_limits.h"

#include "score/track_timing.h"

std::string track_size_problem(int bpm, std::int64_t measures, std::int64_t phrase_reps,
                               std::int64_t complete_reps, std::int64_t slots_per_measure)
{
    // Each factor is at most 2^31, so every partial product checked here fits in 64 bits.
    std::int64_t slots = (phrase_reps + 1) * measures;
    if (slots <= INT32_MAX) slots *= complete_reps;
    if (slots <= INT32_MAX) slots *= slots_per_measure;
    if (slots > INT32_MAX)
        return "that answer makes the drum line longer than 2147483647 eighth notes; type a smaller number.";

    const double frames = exact_track_frames(bpm, static_cast<double>(slots) / 2.0);
    if (frames > static_cast<double>(kMaxWavFrames))
        return "that answer makes the track longer than a WAV file can hold (about 3 hours 22 minutes); "
               "type a smaller number.";
    return {};
}

std::string form_size_problem(int bpm, std::int64_t measures, const meter& measure)
{
    // Each section has at most 100000 measures of at most 60 slots, so this stays in 64 bits.
    const std::int64_t slots = measures * measure.slots_per_measure();
    const double frames =
        slots > INT32_MAX ? static_cast<double>(kMaxWavFrames) + 1.0
                          : exact_track_frames(bpm, static_cast<double>(slots) / measure.slots_per_quarter());
    if (frames <= static_cast<double>(kMaxWavFrames)) return {};
    return "the form's " + std::to_string(measures) + " measures at " + std::to_string(bpm) +
           " beats a minute make the track longer than a WAV file can hold (about 3 hours 22 minutes)";
}
