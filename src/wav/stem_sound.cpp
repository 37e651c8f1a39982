// The stems' sound files through libsndfile, which writes the float WAV header and fixes its
// sizes when closed: the stem writer module.
#include "wav/stem_module.h"

#include <sndfile.h>

namespace {

SNDFILE* file_of(stem_sound* sound) { return reinterpret_cast<SNDFILE*>(sound); }

stem_sound* open_stem(int fd)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* const file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr) return nullptr;
    // The PEAK chunk libsndfile adds to a float file carries the time of writing; without
    // it, the same seed gives the same bytes. Players read the peaks from the data anyway.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return reinterpret_cast<stem_sound*>(file);
}

bool loop_whole(stem_sound* sound, std::int64_t frames)
{
    SF_INSTRUMENT instrument{};
    instrument.gain = 1;
    instrument.basenote = 60;
    instrument.velocity_lo = 0;
    instrument.velocity_hi = 127;
    instrument.key_lo = 0;
    instrument.key_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = 0;
    // The library counts the end one past the last frame and writes the last frame.
    instrument.loops[0].end = static_cast<unsigned int>(frames);
    instrument.loops[0].count = 0;
    return sf_command(file_of(sound), SFC_SET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE;
}

bool write_frames(stem_sound* sound, const float* frames, std::int64_t count)
{
    return sf_writef_float(file_of(sound), frames, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
}

int close_stem(stem_sound* sound) { return sf_close(file_of(sound)); }

const char* why(stem_sound* sound) { return sf_strerror(file_of(sound)); }

}  // namespace

const stem_module* drumdice_stem_module()
{
    static constexpr stem_module table{kModuleVersion, &open_stem, &loop_whole, &write_frames, &close_stem, &why};
    return &table;
}
