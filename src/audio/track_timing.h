// The timing of a drum track: tempo to frames, worked out in the widths that fix every frame.
#pragma once

#include <cstdint>

inline constexpr int kFramesPerSecond = 44100;
inline constexpr double kTailSeconds = 5.0;

struct track_timing {
    float beats_per_second;  // BPM / 60, held as a float
    double beat_count;       // half of track_length: 31.5 quarter notes for 63 eighths
    float track_duration;    // seconds, held as a float
    int track_frames;        // the drum line plus the 5 s tail
    int frames_per_slot;     // one eighth note
    int jitter_range;        // frames_per_slot / 15
};

// Frames of a track of beat_count beats at tempo bpm, before truncation. In double, so
// that answers whose count would leave the 32-bit range can be recognised.
double exact_track_frames(int bpm, double beat_count);

track_timing timing_for(int bpm, double beat_count);

// The timing of the current track settings.
track_timing timing_from_settings();

// How much later an odd slot starts with swing of percent (50 straight, 75 a dotted eighth
// and a sixteenth): the odd slot's share of the beat shrinks from half to 100 - percent.
int swing_delay_frames(double percent, int frames_per_slot);

// The slot grid's own period, track_length x frames_per_slot: a looped track's length.
std::int64_t loop_frames_from_settings();
