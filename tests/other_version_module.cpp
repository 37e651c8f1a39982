// A MIDI writer module as another version of drumdice would make it, for the loader to refuse.
#include "midi/midi_module.h"

const midi_module* drumdice_midi_module()
{
    static constexpr midi_module table{kModuleVersion + 1, nullptr};
    return &table;
}
