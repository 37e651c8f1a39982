// The strikes of a run as a Standard MIDI File, so that a DAW can play them with its own drums.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "audio/render.h"
#include "wav/file_replace.h"

inline constexpr int kTicksPerQuarter = 960;
inline constexpr int kSixteenthTicks = kTicksPerQuarter / 4;

// One drum's part: its track name, its General MIDI note and the hits it plays.
struct midi_part {
    const char* name;
    int note;
    const drum_track* track;
};

// The whole microseconds per quarter note nearest to the tempo.
std::int32_t microseconds_per_quarter(int bpm);

// The tick nearest to a frame at that tempo, so that a note starts where its hit does.
std::int64_t tick_of_frame(std::int64_t frame, std::int32_t microseconds_per_quarter);

// Writes format 1 at 960 ticks a quarter into the file's temporary name: a first track with
// the title, the tempo and 4/4, then a track per part, all on channel 10, one note a hit,
// velocity 100, a sixteenth long. Returns the empty text, or why it could not.
std::string write_drum_midi(replacement_file& file, const std::string& title, int bpm,
                            const std::array<midi_part, 5>& parts);
