// Drum patterns: thinning them at random by density and rule, printing them, and laying
// them out into full-length drum lines.
#pragma once

#include <iostream>
#include <vector>

#include "score/meter.h"
#include "score/slot_line.h"

// Blanks every odd slot, so that no strike falls between the beats.
void clear_odds(pattern& p);

// Blanks every slot that is not a beat of the meter, counted within each measure; in 4/4 that
// is clear_odds.
void clear_off_beats(pattern& p, const meter& measure);

// The number of strikes.
int not_blank(pattern p);

// Blanks slots drawn at random until at most density% of the slots (the exact integer
// quotient) strike. Draws only while there are too many strikes.
void thin_out(pattern& p, int density);

// The slots, then a line break.
void printout_vector(pattern p, std::ostream& out = std::cout);

// How many of the four chars are strikes.
int number_of_drumstrikes(char a, char b, char c, char d);

// Leaves at most two strikes per slot among the four patterns, blanking one of the four
// at random until that holds.
void two_hand_rule(pattern& first, pattern& second, pattern& third, pattern& fourth);

// The phrase Number_of_phrase_reps times, then the fill; that block Number_of_complete_reps times.
// Phrase and fill are Number_of_Measures measures of slots_per_measure slots.
void build_drum_line(pattern& line, const pattern& phrase, const pattern& fill, int slots_per_measure = 8);
