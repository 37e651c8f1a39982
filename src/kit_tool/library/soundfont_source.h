// A SoundFont opened for a kit: the font, its preset seen as a drum library, and the player
// that sounds its notes, started when the first note is played.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "kit_tool/library/library_source.h"
#include "kit_tool/library/soundfont_reader.h"
#include "kit_tool/library/soundfont_render.h"

class soundfont_source final : public library_source {
public:
    // Reads the font's headers and chooses its preset (wanted, as choose_preset takes it).
    // Throws kit_error naming the file when it cannot be read, is damaged, or has no such preset.
    soundfont_source(const std::filesystem::path& file, std::string_view wanted);

    const sample_library& library() const override { return library_; }
    std::string selection() const override;
    // The instrument's key played at velocity; s is the layer that velocity sounds.
    sample sound(const library_instrument& instrument, const library_sample& s, int velocity,
                 std::ostream& warnings) override;

private:
    soundfont_file file_;
    soundfont_hydra hydra_;
    const soundfont_preset& preset_;
    sample_library library_;
    std::unique_ptr<soundfont_player> player_;
};
