// Tempo to frames. Beats per second and the duration are rounded to float on purpose: that
// rounding is what makes tempo 20 give 66149 frames per slot rather than 66150.
#include "score/track_timing.h"

#include <cmath>

#include "settings/track_settings.h"

namespace {

float beats_per_second(int bpm) { return static_cast<float>(bpm / 60.0); }

float track_duration(double beat_count, float bps)
{
    return static_cast<float>(beat_count / static_cast<double>(bps));
}

}  // namespace

double exact_track_frames(int bpm, double beat_count)
{
    const float duration = track_duration(beat_count, beats_per_second(bpm));
    return (static_cast<double>(duration) + kTailSeconds) * static_cast<double>(kFramesPerSecond);
}

track_timing timing_for(int bpm, double beat_count, int slots_per_quarter)
{
    track_timing t{};
    t.beats_per_second = beats_per_second(bpm);
    t.beat_count = beat_count;
    t.track_duration = track_duration(beat_count, t.beats_per_second);
    t.track_frames = static_cast<int>(exact_track_frames(bpm, beat_count));
    t.frames_per_slot =
        static_cast<int>(static_cast<double>(kFramesPerSecond) /
                         (static_cast<double>(slots_per_quarter) * static_cast<double>(t.beats_per_second)));
    t.jitter_range = t.frames_per_slot / 15;
    return t;
}

track_timing timing_of_slots(int bpm, int slots, int slots_per_quarter)
{
    // Quarter notes: half the eighth-note slots, a half left over in a meter of eighths; a
    // quarter of the sixteenths.
    return timing_for(bpm, static_cast<double>(slots) / static_cast<double>(slots_per_quarter), slots_per_quarter);
}

track_timing timing_from_settings() { return timing_of_slots(BPM, track_length, Slots_per_quarter); }

int swing_delay_frames(double percent, int frames_per_slot)
{
    return static_cast<int>(std::floor((percent - 50.0) / 50.0 * static_cast<double>(frames_per_slot) + 0.5));
}

std::int64_t swing_shift(std::int64_t slot, int slots_per_quarter, int delay)
{
    if (slots_per_quarter == 2) return slot % 2 == 1 ? delay : 0;
    if (slot % 4 == 2) return delay;
    return slot % 2 == 1 ? delay / 2 : 0;
}
