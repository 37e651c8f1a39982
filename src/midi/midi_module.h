// The MIDI writer as a module of its own: drumstick and Qt load with it, only for --midi.
#pragma once

#include <cstdint>

#include "midi/drum_midi.h"
#include "settings/module_interface.h"

inline constexpr module_name kMidiModule{"drumdice-midi.so", "drumdice_midi_module", "the MIDI writer", "--midi"};

struct midi_module {
    std::uint32_t version;  // kModuleVersion of the build that made it
    decltype(&::write_drum_midi) write;
};

// The module's table, the same for every call.
DRUMDICE_MODULE_ENTRY const midi_module* drumdice_midi_module();
