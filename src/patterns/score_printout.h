// The print-out of a score's rows: the phrase, then the fill, each row its label and its slots.
#pragma once

#include <ostream>

#include "score/score.h"

// An empty line, the phrase's rows, an empty line, "Fill data:", the fill's rows, two empty
// lines and "Building completed drum lines......", each line break a newline and a flush. A
// song's score prints each section's title and rows instead, an empty line after each.
void print_rows(std::ostream& out, const score& composed);
