// One whole run of drumdice: the dialogue, the patterns, the kit, the tracks, the mix, the WAV.
#pragma once

#include <iosfwd>

#include "midi/midi_module.h"
#include "settings/command_line.h"
#include "settings/console_input.h"
#include "wav/stem_module.h"

// The writers of the files a run writes besides the WAV file, from their modules.
struct optional_writers {
    const midi_module* midi = nullptr;  // needed with --midi
    const stem_module* stems = nullptr;  // needed with --stems
};

// Seeds the run's generator with seed, then runs. Returns the exit status: 0 when the WAV file was
// written, 1 when the input ended early or the file could not be written.
// With options, also writes the MIDI file and the stems, through the writers, which must be
// there for the options that ask for them.
int run_drumdice(console_input& in, std::ostream& out, std::ostream& err, unsigned seed,
                 const run_options& options = {}, const optional_writers& writers = {});
