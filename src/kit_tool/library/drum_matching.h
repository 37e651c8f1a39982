// Which instrument of a sample library plays each of the kit's five drums and five cymbals.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit_tool/kit_import.h"
#include "kit_tool/library/sample_library.h"

// The lower-case words of an instrument's name, split at anything but letters and digits,
// between letters and digits, and where a capital follows a small letter: "BassDrum" gives
// bass, drum; "Snare1" gives snare, 1.
std::vector<std::string> name_words(std::string_view name);

// Indexes into library.instruments, by the drum's enum value. requested holds, by the same
// index, the instrument the user named for a drum (a drumkit.xml name, or an SFZ key or
// name), or is empty where the library's names decide. In drumkit.xml the names decide; in
// SFZ and SoundFonts the General MIDI keys first, then the names. An instrument whose name or
// sample names say cymbal, hi-hat or small percussion never plays a drum unless the user names
// it; a drum's edge or rim stroke only where no plain stroke is there. A kit with one rack
// tom plays it as tom 1 and tom 2 (both indexes the same). Throws kit_error when a drum
// cannot be matched, the rack toms cannot be told apart, or a requested instrument is not
// there; the message lists the instruments and the option to choose one with.
std::array<std::size_t, kDrums> match_drums(const sample_library& library,
                                            const std::array<std::string, kDrums>& requested);

// The same for the cymbals, by the enum value of drum (the drums' entries stay empty):
// requested holds every voice's named instrument, as the command line gave them. In SFZ and
// SoundFonts the General MIDI keys decide first (closed hi-hat 42, else 44; open hi-hat 46;
// crash 49, else 57, else 55; ride 51, else 59; pedal hi-hat 44), then the names: hat or hh
// with closed or open, crash, ride, hat or hh with pedal or foot (or phh) for the pedal
// hi-hat. A bell, choke, splash, china or other stroke of a cymbal plays it only
// where no plain one is there, and a name that says a drum never plays a cymbal. A cymbal
// the library does not have stays empty. Throws kit_error when a requested instrument is not
// there.
std::array<std::optional<std::size_t>, kKitVoices> match_cymbals(const sample_library& library,
                                                                 const std::array<std::string, kKitVoices>& requested);
