// The score a composer writes and every writer reads: each voice's strikes, with their time,
// velocity and variant, and the rows the run prints.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "score/slot_line.h"
#include "score/voices.h"

// Where a voice's open strikes' variants begin: 0 to 4 are its variants 1 to 5, 5 to 9 its
// open variants 1 to 5 (the hi-hat's).
inline constexpr int kOpenVariants = 5;

// One strike that lands in the track.
// Eight bytes: a three-hour track holds a million of them.
struct strike {
    std::int32_t start_frame;
    // Without a velocity, the variant drawn: 0 to 4, or 5 to 9 for an open one. With one, the
    // rank among the voice's variants by loudness that the velocity plays (0 the quietest, 5
    // to 9 among the open ones), which the kit the track is played with turns into a variant.
    std::int16_t variant;
    std::int16_t velocity = 0;  // 1 to 127 with a style's dynamics; 0: the variant as recorded
};

// A voice's strikes in start order.
using strike_line = std::vector<strike>;

// The rank among five variants (0 quietest) that a velocity from 1 to 127 plays.
constexpr int layer_of_velocity(int velocity)
{
    return (std::clamp(velocity, 1, 127) - 1) * kOpenVariants / 127;
}

// A printed row: its label and its slots in the phrase and in the fill.
struct printed_row {
    const char* label;
    pattern phrase;
    pattern fill;
};

// Where a section of a song begins, for the MIDI file's markers and the WAV files' cue points.
struct section_mark {
    std::int64_t slot;   // its first slot
    std::int64_t frame;  // that slot's place on the grid, in frames at the mix's rate
    std::string label;   // its kind as the form writes it
};

// A section's print-out: its title and its first measures, a row per voice.
struct printed_section {
    std::string title;
    std::vector<printed_row> rows;  // each row's phrase; its fill is empty
};

struct score {
    std::int64_t frames = 0;  // every line's: the drum lines plus the tail
    std::array<strike_line, kVoices> lines;  // in the voice table's order; empty where not played
    // What the run prints before the drum lines are built: the drums' rows, then the cymbals'.
    std::vector<printed_row> rows;
    // A song's: where each section begins, and what is printed of each in place of the rows.
    std::vector<section_mark> marks;
    std::vector<printed_section> sections;

    strike_line& of(voice which) { return lines[static_cast<std::size_t>(which)]; }
    const strike_line& of(voice which) const { return lines[static_cast<std::size_t>(which)]; }
};
