// Every file of a run, written whole beside its name and put in place together, or none of them.
#pragma once

#include <iosfwd>
#include <string>

#include "audio/mix.h"
#include "audio/render.h"
#include "output/onset_file.h"
#include "output/sound_format.h"
#include "score/score.h"
#include "score/track_plan.h"
#include "wav/wav_file.h"

// What a run writes besides the track, resolved once from the options.
struct file_request {
    bool midi = false;    // NAME.mid
    bool stems = false;   // NAME-kick.wav and the others
    sound_format format;  // the track's and the stems' format and rate
    bool onsets = false;  // NAME.onsets.csv, from the tracks as they are bound to the kit
    const std::array<drum_track, kVoices>* tracks = nullptr;  // with onsets: the bound tracks
    variant_file_names variant_files;                          // with onsets: their kit files
    int threads = 1;                                           // how many threads make, convert and write the audio at once
};

// Writes the MIDI file of the score, then the track read from the mix (the 16-bit WAV through
// wav, or another format through libsndfile) with the stems fed by the same blocks; when all are
// complete and on disk, puts them in place under the name's lock, the track's first. On failure
// err says what failed and what was kept, and the result is 1; otherwise 0. A track in another
// format than the 16-bit WAV gives summary, when asked for, the text of its own fields.
int write_run_files(std::ostream& err, WavFileForIO& wav, mix_record& mix, const track_plan& plan,
                    const score& composed, const file_request& files, std::string* summary = nullptr);
