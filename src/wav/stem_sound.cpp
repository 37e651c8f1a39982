// The stems' sound files through libsndfile, which writes the float WAV header and fixes its
// sizes when closed, into the replacement file through virtual I/O of ours.
#include "wav/stem_sound.h"

#include <cerrno>
#include <cstdio>
#include <sndfile.h>
#include <unistd.h>

#include "text/printable.h"

namespace {

stem_sound& sound_of(void* user) { return *static_cast<stem_sound*>(user); }

sf_count_t file_length(void* user) { return sound_of(user).length(); }
sf_count_t seek(sf_count_t offset, int whence, void* user) { return sound_of(user).seek(offset, whence); }
sf_count_t read(void* data, sf_count_t size, void* user) { return sound_of(user).read(data, size); }
sf_count_t write(const void* data, sf_count_t size, void* user) { return sound_of(user).write_bytes(data, size); }
sf_count_t tell(void* user) { return sound_of(user).tell(); }

SF_VIRTUAL_IO g_file_calls{&file_length, &seek, &read, &write, &tell};

}  // namespace

stem_sound::~stem_sound()
{
    if (sound_ != nullptr) sf_close(sound_);
}

std::string stem_sound::failed(const char* step, const char* why)
{
    if (failure_.empty()) failure_ = std::string("cannot ") + step + " '" + printable(file_.target()) + "': " + why;
    return failure_;
}

std::int64_t stem_sound::seek(std::int64_t offset, int whence)
{
    if (!failure_.empty()) return -1;
    const std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? position_ + offset : length_ + offset;
    if (to < 0) {
        failed("write", "the sound library moved before the file's start");
        return -1;
    }
    if (const std::string failure = file_.seek(to); !failure.empty()) {
        failure_ = failure;
        return -1;
    }
    position_ = to;
    return position_;
}

// Writing a WAV file the library reads nothing back; should it, it reads what was written.
std::int64_t stem_sound::read(void* data, std::int64_t size)
{
    if (!failure_.empty() || file_.fd() < 0) return 0;
    const ssize_t n = ::pread(file_.fd(), data, static_cast<std::size_t>(size), static_cast<off_t>(position_));
    if (n <= 0) return 0;
    position_ += n;
    return n;
}

std::int64_t stem_sound::write_bytes(const void* data, std::int64_t size)
{
    if (!failure_.empty()) return 0;
    if (const std::string failure = file_.write(data, static_cast<std::size_t>(size)); !failure.empty()) {
        failure_ = failure;
        return 0;
    }
    position_ += size;
    if (position_ > length_) length_ = position_;
    return size;
}

std::string stem_sound::open()
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* const file = sf_open_virtual(&g_file_calls, SFM_WRITE, &info, this);
    if (!failure_.empty()) {
        if (file != nullptr) sf_close(file);
        return failure_;
    }
    if (file == nullptr) return failed("write", sf_strerror(nullptr));
    sound_ = file;
    // The PEAK chunk libsndfile adds to a float file carries the time of writing; without
    // it, the same seed gives the same bytes. Players read the peaks from the data anyway.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return {};
}

std::string stem_sound::loop_whole(std::int64_t frames)
{
    if (!failure_.empty()) return failure_;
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
    if (sf_command(sound_, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE)
        return failed("add the loop to", sf_strerror(sound_));
    return failure_;
}

std::string stem_sound::write(const float* frames, std::int64_t count)
{
    if (!failure_.empty()) return failure_;
    const sf_count_t written = sf_writef_float(sound_, frames, static_cast<sf_count_t>(count));
    if (!failure_.empty()) return failure_;
    if (written != static_cast<sf_count_t>(count)) return failed("write", sf_strerror(sound_));
    return {};
}

std::string stem_sound::close()
{
    if (sound_ == nullptr) return failure_.empty() ? failed("finish writing", "it was never opened") : failure_;
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (!failure_.empty()) return failure_;
    if (closed != 0) return failed("finish writing", sf_error_number(closed));
    return {};
}
