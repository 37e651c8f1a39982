// The timing of a drum track: tempo to frames, worked out in the widths that fix every frame.
#pragma once

#include <cstdint>

inline constexpr int kFramesPerSecond = 44100;
inline constexpr double kTailSeconds = 5.0;

struct track_timing {
    float beats_per_second;  // BPM / 60, held as a float
    double beat_count;       // quarter notes: 31.5 for 63 eighths
    float track_duration;    // seconds, held as a float
    int track_frames;        // the drum line plus the 5 s tail
    int frames_per_slot;     // one eighth note, or one sixteenth
    int jitter_range;        // frames_per_slot / 15
};

// Frames of a track of beat_count beats at tempo bpm, before truncation. In double, so
// that answers whose count would leave the 32-bit range can be recognised.
double exact_track_frames(int bpm, double beat_count);

// slots_per_quarter is 2 for eighth-note slots, 4 for sixteenths.
track_timing timing_for(int bpm, double beat_count, int slots_per_quarter = 2);

// The timing of a track of slots slots at tempo bpm.
track_timing timing_of_slots(int bpm, int slots, int slots_per_quarter);

// The timing of the current track settings.
track_timing timing_from_settings();

// How much later an odd slot starts with swing of percent (50 straight, 75 a dotted eighth
// and a sixteenth): the odd slot's share of the beat shrinks from half to 100 - percent.
int swing_delay_frames(double percent, int frames_per_slot);

// How much later slot i starts than the straight grid, delay being swing_delay_frames of an
// eighth: with eighth-note slots every odd slot by the delay; with sixteenths the beat's
// off-beat eighth by the delay and each odd sixteenth by half of it, so that the four
// sixteenths split the beat's two swung eighths evenly.
std::int64_t swing_shift(std::int64_t slot, int slots_per_quarter, int delay);
