// A song's form as written: its sections in order, each a kind, a number of measures and the
// words that change how it plays ("intro 4, verse 8, chorus 8 ride, breakdown 4 kick hat").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/section_kinds.h"

// The drums a section's words keep; a section that names none keeps them all.
enum section_drum : unsigned { kKeepKick = 1, kKeepSnare = 2, kKeepToms = 4 };

// One section of the form.
struct song_section {
    const section_kind* kind = nullptr;
    std::string label;            // the kind as the form writes it: the marker's text
    int measures = 0;
    int density_offset = 0;       // +N or -N: added to each of its densities
    std::optional<section_time> time;  // a cymbal word: hat, open or ride
    unsigned drums = 0;           // the drums named (section_drum bits); 0: every voice plays
};

// The most measures a section may have: more than a WAV file holds at any tempo.
inline constexpr int kMostSectionMeasures = 100000;

// The most sections a form may have, each a cue point with its label in every WAV file.
// libsndfile keeps a header of 64 KiB at most (it doubles its buffer from 256 bytes and refuses
// one over 100 KiB), and past that leaves the chunks unwritten while it reports success; a
// section there takes 48 bytes at most (a 24-byte cue point, a label of the longest kind), so
// 1000 leave room. Its reader also skips a cue chunk of more than 2500 points.
inline constexpr std::size_t kMostSections = 1000;

// The form's sections, or why it cannot be played (a sentence, naming the section).
struct parsed_form {
    std::vector<song_section> sections;
    std::string problem;
};

// Sections separated by commas; in a file's text (one_a_line) also by line ends, a '#' starting
// a comment to the line's end, and a problem names its line. Each section is a kind, a whole
// number of measures from 1 on (a count-in's 1 or 2), then its words, separated by blanks;
// kinds and words are matched whatever their case.
parsed_form parse_form(std::string_view text, bool one_a_line = false);

// The measures of every section.
std::int64_t form_measures(const std::vector<song_section>& sections);

// "kick, snare, toms, hat, open, ride": the words a section takes besides +N and -N.
std::string section_words();
// "count-in, intro, ...": every kind.
std::string section_kind_names();
