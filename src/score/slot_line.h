// A line of slots: one char per slot of a drum line, the space a rest, any other char a strike.
#pragma once

#include <vector>

// One char per slot (an eighth note, or a sixteenth in a styled run); the space is a rest,
// any other char a strike.
using pattern = std::vector<char>;

inline constexpr char kRest = ' ';

// A strike of the open hi-hat: its open variants sound, until the hat's next strike closes it.
inline constexpr char kOpenStrike = 'O';
