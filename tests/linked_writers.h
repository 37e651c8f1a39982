// The MIDI and stem writers linked into the tests, as the program has them from its modules.
#pragma once

#include "midi/midi_module.h"
#include "settings/drumdice_run.h"
#include "wav/stem_module.h"

namespace test_support {

inline optional_writers linked_writers() { return {drumdice_midi_module(), drumdice_stem_module()}; }

}  // namespace test_support
