// Stems through libsndfile, which writes the float WAV header and fixes its sizes when closed.
#include "wav/stem_files.h"

#include <cerrno>
#include <cstring>
#include <sndfile.h>

struct stem_files::stem {
    stem(const std::string& path, const voice_entry& v) : file(path), left_gain(v.left_gain), right_gain(v.right_gain) {}
    replacement_file file;
    double left_gain;
    double right_gain;
    SNDFILE* sound = nullptr;
    float frames[2 * kBlockFrames];

    std::string failed(const char* step)
    {
        const char* reason = sound != nullptr ? sf_strerror(sound) : sf_strerror(nullptr);
        return std::string("cannot ") + step + " '" + file.target() + "': " + reason;
    }
};

stem_files::stem_files(const std::string& name, const std::vector<voice>& voices)
{
    for (const voice which : voices) {
        const voice_entry& v = voice_of(which);
        stems_.push_back(std::make_unique<stem>(name + "-" + v.stem_name + ".wav", v));
    }
}

stem_files::~stem_files()
{
    for (auto& s : stems_)
        if (s->sound != nullptr) sf_close(s->sound);
}

std::string stem_files::create()
{
    for (auto& s : stems_) {
        if (std::string failure = s->file.create(); !failure.empty()) return failure;
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        // The descriptor stays the replacement file's own, for it to flush and close.
        s->sound = sf_open_fd(s->file.fd(), SFM_WRITE, &info, SF_FALSE);
        if (s->sound == nullptr) return s->failed("write");
        // The PEAK chunk libsndfile adds to a float file carries the time of writing; without
        // it, the same seed gives the same bytes. Players read the peaks from the data anyway.
        sf_command(s->sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }
    return {};
}

std::string stem_files::loop_whole(std::int64_t frames)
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
    for (auto& s : stems_)
        if (sf_command(s->sound, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE)
            return s->failed("add the loop to");
    return {};
}

std::string stem_files::add_block(const mix_stream& mix, std::size_t n)
{
    for (std::size_t k = 0; k < stems_.size(); ++k) {
        stem& s = *stems_[k];
        const float* const left = mix.track_left(static_cast<int>(k));
        const float* const right = mix.track_right(static_cast<int>(k));
        for (std::size_t i = 0; i < n; ++i) {
            s.frames[2 * i] = static_cast<float>(static_cast<double>(left[i]) * s.left_gain);
            s.frames[2 * i + 1] = static_cast<float>(static_cast<double>(right[i]) * s.right_gain);
        }
        if (sf_writef_float(s.sound, s.frames, static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
            return s.failed("write");
    }
    return {};
}

std::string stem_files::finish()
{
    for (auto& s : stems_) {
        const int closed = sf_close(s->sound);
        s->sound = nullptr;
        if (closed != 0) return s->failed("finish writing");
        if (std::string failure = s->file.finish(); !failure.empty()) return failure;
    }
    return {};
}

std::string stem_files::place()
{
    for (auto& s : stems_)
        if (std::string failure = s->file.place(); !failure.empty()) return failure;
    return {};
}

bool mix_with_stems::read_block(std::int64_t from, std::size_t n, float* left, float* right)
{
    mix_.read_block(from, n, left, right);
    failure_ = stems_.add_block(mix_, n);
    return failure_.empty();
}

bool mix_with_stems::blocks_done()
{
    failure_ = stems_.finish();
    return failure_.empty();
}
