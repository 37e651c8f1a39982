// The SoundFont source. The player starts with the first note, so a dry run, which plays
// none, never hands the font to libfluidsynth.
#include "kit_tool/library/soundfont_source.h"

#include "kit_tool/library/soundfont_library.h"

soundfont_source::soundfont_source(const std::filesystem::path& file, std::string_view wanted)
    : file_(file), hydra_(parse_soundfont(file_, file)), preset_(choose_preset(hydra_, wanted, file)),
      library_(preset_drums(hydra_, preset_, file))
{
}

std::string soundfont_source::selection() const { return "preset " + preset_label(preset_); }

sample soundfont_source::sound(const library_instrument& instrument, const library_sample&, int velocity,
                               std::ostream& warnings)
{
    if (!player_) player_ = std::make_unique<soundfont_player>(file_, hydra_, preset_, warnings);
    return player_->strike(*instrument.key, velocity);
}
