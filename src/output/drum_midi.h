// The strikes of a run as a Standard MIDI File, so that a DAW can play them with its own drums.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "score/score.h"
#include "score/meter.h"
#include "files/file_replace.h"

inline constexpr int kTicksPerQuarter = 960;
inline constexpr int kSixteenthTicks = kTicksPerQuarter / 4;
// The velocity of every note of a track without dynamics.
inline constexpr int kPlainVelocity = 100;

// One voice's part: its track name, its General MIDI notes and the strikes it plays.
struct midi_part {
    const char* name;
    int note;
    const strike_line* strikes;
    int open_note = 0;  // the note of its open hits (the open hi-hat's); 0: note
};

// A marker (meta event type 6) on the first track: a section's name at its first tick.
struct midi_marker {
    std::int64_t tick;
    std::string text;
};

// The whole microseconds per quarter note nearest to the tempo.
std::int32_t microseconds_per_quarter(int bpm);

// The tick nearest to a frame at that tempo, so that a note starts where its hit does.
std::int64_t tick_of_frame(std::int64_t frame, std::int32_t microseconds_per_quarter);

// Writes format 1 at 960 ticks a quarter into the file's temporary name: a first track with
// the title, the tempo and the meter, then a track per part, all on channel 10, one note a
// hit at its velocity (100 for a hit without one), a sixteenth long or up to the part's next
// note if that comes sooner.
// With an end tick above 0 every track ends there, and a note still sounding stops there. The
// markers, in time order, follow the meter on the first track.
// Returns the empty text, or the first write or seek that failed, with the file's name; then
// the temporary is gone.
std::string write_drum_midi(replacement_file& file, const std::string& title, int bpm,
                            const std::vector<midi_part>& parts, const meter& measure = kFourFour,
                            std::int64_t end_tick = 0, const std::vector<midi_marker>& markers = {});
