// Size checks for the dialogue, in 64 bits so that no answer can overflow them.
#include "settings/run_limits.h"

#include "score/track_timing.h"

std::string track_size_problem(int bpm, std::int64_t measures, std::int64_t phrase_reps,
                               std::int64_t complete_reps, const meter& measure)
{
    // Each factor is at most 2^31, so every partial product checked here fits in 64 bits.
    std::int64_t slots = (phrase_reps + 1) * measures;
    if (slots <= INT32_MAX) slots *= complete_reps;
    if (slots <= INT32_MAX) slots *= measure.slots_per_measure();
    if (slots > INT32_MAX)
        return std::string("that answer makes the drum line longer than 2147483647 ") +
               (measure.sixteenths ? "sixteenth" : "eighth") + " notes; type a smaller number.";

    // The beats as the track's timing counts them: a slot is an eighth, or a sixteenth.
    const double frames =
        exact_track_frames(bpm, static_cast<double>(slots) / static_cast<double>(measure.slots_per_quarter()));
    if (frames > static_cast<double>(kMaxWavFrames))
        return "that answer makes the track longer than a WAV file can hold (about 3 hours 22 minutes); "
               "type a smaller number.";
    return {};
}
