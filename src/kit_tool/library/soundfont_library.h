// A SoundFont preset seen as a drum library: one instrument per key that sounds, its velocity
// layers as the instrument's samples, and the choice of the preset itself.
#pragma once

#include <filesystem>
#include <string_view>

#include "kit_tool/library/sample_library.h"
#include "kit_tool/library/soundfont_reader.h"

// The preset named by wanted (its name, in any case, or BANK:PROGRAM); with wanted empty, the
// font's only preset, else bank 128 program 0, the General MIDI standard kit. Throws kit_error
// listing the presets when there is no such preset or no way to choose.
const soundfont_preset& choose_preset(const soundfont_hydra& font, std::string_view wanted,
                                      const std::filesystem::path& file);

// "128:0 'Standard'": how lists and reports show a preset.
std::string preset_label(const soundfont_preset& preset);

// The preset's keys as instruments (format soundfont), lowest key first. An instrument's name
// is its SoundFont instruments' names and the names of the samples of its loudest layer, so
// that both can say what it is. Each sample is a velocity layer: the velocities (1 to 127,
// as 0 to 1) over which the same zones sound, and as its file the names of their samples.
sample_library preset_drums(const soundfont_hydra& font, const soundfont_preset& preset,
                            const std::filesystem::path& file);
