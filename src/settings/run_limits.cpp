// Size checks for the dialogue, in 64 bits so that no answer can overflow them.
#include "settings/run_limits.h"

#include "score/track_timing.h"

namespace {

// "3 hours 22 minutes": a capacity's length, to the minute below.
std::string duration_text(std::int64_t frames)
{
    const std::int64_t seconds = frames / kFramesPerSecond;
    const auto count = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (seconds >= 3600) return count(seconds / 3600, "hour") + " " + count(seconds / 60 % 60, "minute");
    return seconds >= 60 ? count(seconds / 60, "minute") : count(seconds, "second");
}

}  // namespace

std::string track_size_problem(int bpm, std::int64_t measures, std::int64_t phrase_reps,
                               std::int64_t complete_reps, const meter& measure, const track_capacity& capacity)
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
    if (frames > static_cast<double>(capacity.frames))
        return "that answer makes the track longer than " + capacity.file + " can hold (about " +
               duration_text(capacity.frames) + "); type a smaller number.";
    return {};
}

std::string form_size_problem(int bpm, std::int64_t measures, const meter& measure, const track_capacity& capacity)
{
    // A form has at most a million sections of 100000 measures of at most 60 slots: 64 bits hold them.
    const std::int64_t slots = measures * measure.slots_per_measure();
    const double frames =
        slots > INT32_MAX ? static_cast<double>(capacity.frames) + 1.0
                          : exact_track_frames(bpm, static_cast<double>(slots) / measure.slots_per_quarter());
    if (frames <= static_cast<double>(capacity.frames)) return {};
    return "the form's " + std::to_string(measures) + " measures at " + std::to_string(bpm) +
           " beats a minute make the track longer than " + capacity.file + " can hold (about " +
           duration_text(capacity.frames) + ")";
}
