// The stems' sound files through libsndfile, as a module of their own that loads only for --stems,
// with the codecs under the library.
#pragma once

#include <cstdint>

#include "settings/module_interface.h"

inline constexpr module_name kStemModule{"drumdice-stems.so", "drumdice_stem_module", "the stem writer", "--stems"};

// An open sound file of the module's.
struct stem_sound;

struct stem_module {
    std::uint32_t version;  // kModuleVersion of the build that made it
    // A 44100 Hz stereo 32-bit float WAV file written through fd, which stays the caller's to
    // close, without the PEAK chunk; null when it cannot be.
    stem_sound* (*open)(int fd);
    // Adds the sampler chunk of one endless forward loop over the first frames.
    bool (*loop_whole)(stem_sound* sound, std::int64_t frames);
    // Writes count interleaved frames; true when all were written.
    bool (*write)(stem_sound* sound, const float* frames, std::int64_t count);
    // Completes the header and frees the sound; 0 on success.
    int (*close)(stem_sound* sound);
    // Why the last call on sound failed; with null, why the last open or close did.
    const char* (*error)(stem_sound* sound);
};

// The module's table, the same for every call.
DRUMDICE_MODULE_ENTRY const stem_module* drumdice_stem_module();
