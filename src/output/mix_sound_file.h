// The mix in any format or rate other than the described 16-bit WAV at 44100 Hz, written
// through libsndfile whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/block_source.h"
#include "files/file_replace.h"
#include "output/sound_file.h"
#include "output/sound_format.h"

class mix_sound_file {
public:
    mix_sound_file(const std::string& path, const sound_layout& layout)
        : file_(path), layout_(layout), sound_(file_, layout)
    {
    }

    // Reads the source's first frames block by block into the file beside its final name,
    // complete and on disk when this returns the empty text; otherwise what failed. With a
    // loop, the whole file is marked as a loop the way its format marks one. The frames are
    // resampled on this thread and, with encode_apart, encoded on a thread of their own. A song's cues mark its sections where the format holds them.
    std::string save_unplaced(block_source& source, std::int64_t frames, bool loop, bool encode_apart = false,
                              const std::vector<cue_point>& cues = {});
    // Renames the finished file into place.
    std::string place() { return file_.place(); }
    // The frames in the file: more than the mix's at a higher rate.
    std::int64_t frames() const { return sound_.frames(); }

private:
    std::string resampler_failure(const std::string& why) const;

    replacement_file file_;
    sound_layout layout_;
    sound_file sound_;
};
