// Playing single notes of a SoundFont preset with libfluidsynth, the standard SoundFont
// player, into kit records.
#pragma once

#include <memory>
#include <ostream>

#include "audio/sample.h"
#include "kit_tool/library/soundfont_reader.h"

class soundfont_player {
public:
    // Loads the font through the already opened file and selects the preset. The player's own
    // messages (and those of the libraries under it) are kept from the console while it
    // exists; its errors become kit_error naming the font. The preset's Ogg-compressed samples
    // are checked first, as the player trusts the lengths they claim. Throws kit_error when
    // a sample is damaged or the player cannot load the font or the preset.
    soundfont_player(const soundfont_file& font, const soundfont_hydra& hydra, const soundfont_preset& preset,
                     std::ostream& warnings);
    ~soundfont_player();
    soundfont_player(const soundfont_player&) = delete;
    soundfont_player& operator=(const soundfont_player&) = delete;

    // The note as the font plays it, at 44100 Hz in stereo, reverb and chorus off: held, as a
    // drum machine's note is, and kept until it has fallen 90 dB below its peak, at most 5 s
    // (a note still sounding then gets a short fade, and a warning).
    sample strike(int key, int velocity);

private:
    struct state;
    std::unique_ptr<state> state_;
};
