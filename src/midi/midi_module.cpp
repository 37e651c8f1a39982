// The MIDI writer module's entry point.
#include "midi/midi_module.h"

const midi_module* drumdice_midi_module()
{
    static constexpr midi_module table{kModuleVersion, &write_drum_midi};
    return &table;
}
