// The kinds of section a song's form is written in, a row of one table each: how each plays
// against the answers.
#pragma once

#include <span>
#include <string_view>

// What keeps a section's time: the cymbals as the style plays them (the hi-hat, opening where its
// drummers open it, and the ride where they ride), the hands' cymbals all on the hi-hat as the
// style opens it, on the hi-hat open, or on the ride. Where the kit has no ride, the ride's time
// falls to the open hi-hat.
enum class section_time { style, hat, open_hat, ride };

struct section_kind {
    const char* name;  // as a form writes it
    // Added to the answers' densities (each then held from 0 to 100).
    int kick, toms, snare, hats;
    section_time time;
    bool crash;     // its first downbeat is struck with the crash
    // Added to the toms' density that sizes the fill leading into it from the section before:
    // a big one into a chorus, none into a verse.
    int fill_into;
    // A second section of the kind plays on from the groove the last one left off (a verse
    // returns to the verse's groove); otherwise each starts a groove of its own.
    bool returns;
    // It grooves in a busier family of the style's than the song's own (a chorus lifts).
    bool busier;
    bool count_in;  // the drummer's count and nothing else: one or two measures, first only
    bool last;      // it can only close the form: its last measure leads into the closing hit
};

// The toms' density added to size a fill from a section into one of its own kind (a verse
// into a verse): smaller than into another.
inline constexpr int kFillIntoSameKind = -10;
// And a fill inside a section, where nothing changes: the smallest.
inline constexpr int kFillInsideSection = -20;
// And the fill that leads into the closing hit, after an ending or after another section.
inline constexpr int kFillIntoEndingHit = 40;
inline constexpr int kFillIntoClosingHit = 10;
// A count-in counts one measure or two.
inline constexpr int kMostCountInMeasures = 2;

// Every kind, in the order the help lists them.
std::span<const section_kind> section_kinds();
// The kind of that name, exactly; none for any other.
const section_kind* find_section_kind(std::string_view name);
