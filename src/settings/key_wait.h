// The pause at the end of a run: "Press any key to continue . . ." and one key press.
#pragma once

#include <iosfwd>

#include "settings/console_input.h"

// On a terminal, waits for one fresh key press (raw mode, no echo; the terminal is restored
// afterwards, also on Ctrl-C). Otherwise waits until a byte arrives or the input ends; the
// line break left over from the last answer does not count. Returns at once when the input
// has already ended.
void wait_for_key(console_input& in, std::ostream& out);
