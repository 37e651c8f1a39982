// One whole run of drumdice: the dialogue, the patterns, the kit, the tracks, the mix, the WAV.
#pragma once

#include <iosfwd>

#include "settings/command_line.h"
#include "settings/console_input.h"

// Seeds the run's generator with seed, then runs. Returns the exit status: 0 when the WAV file was
// written, 1 when the input ended early or the file could not be written.
// With options, also writes the MIDI file and the stems, and plays the track: Ctrl-C during
// that returns kStoppedByInterrupt (130), with every file in place.
int run_drumdice(console_input& in, std::ostream& out, std::ostream& err, unsigned seed,
                 const run_options& options = {});
