// Tempo to frames. Beats per second and the duration are rounded to float on purpose: that
// rounding is what makes tempo 20 give 66149 frames per slot rather than 66150.
#include "audio/track_timing.h"

#include "settings/track_settings.h"

namespace {

float beats_per_second(int bpm) { return static_cast<float>(bpm / 60.0); }

float track_duration(std::int64_t beat_count, float bps)
{
    return static_cast<float>(static_cast<double>(beat_count) / static_cast<double>(bps));
}

}  // namespace

double exact_track_frames(int bpm, std::int64_t beat_count)
{
    const float duration = track_duration(beat_count, beats_per_second(bpm));
    return (static_cast<double>(duration) + kTailSeconds) * static_cast<double>(kFramesPerSecond);
}

track_timing timing_for(int bpm, int beat_count)
{
    track_timing t{};
    t.beats_per_second = beats_per_second(bpm);
    t.beat_count = beat_count;
    t.track_duration = track_duration(beat_count, t.beats_per_second);
    t.track_frames = static_cast<int>(exact_track_frames(bpm, beat_count));
    t.frames_per_slot =
        static_cast<int>(static_cast<double>(kFramesPerSecond) / (2.0 * static_cast<double>(t.beats_per_second)));
    t.jitter_range = t.frames_per_slot / 15;
    return t;
}

track_timing timing_from_settings()
{
    const int beat_count = 4 * (Number_of_phrase_reps + 1) * Number_of_Measures * Number_of_complete_reps;
    return timing_for(BPM, beat_count);
}
