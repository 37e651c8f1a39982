// The process-wide track settings: written once by Init_Stuff, read by every later stage.
#pragma once

#include <string>

extern int BPM;
extern int Number_of_Measures;
extern int Number_of_phrase_reps;
extern int Number_of_complete_reps;
extern int Density_Bass;
extern int Density_Toms;
extern int Density_Snare;
extern int Density_Hats;  // asked only in a run with cymbals: the hi-hat's or ride's density
extern int track_length;
extern int Slots_per_quarter;  // the slots of a quarter note: 2 eighths, or 4 sixteenths in a styled run
extern std::string filename;
extern std::string filename2;

// The length limit of filename2: the WAV writer keeps the path in 200 characters,
// terminator included.
inline constexpr std::size_t kMaxOutputPathChars = 199;
