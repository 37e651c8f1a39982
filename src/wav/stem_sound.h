// A stem's sound file: 44100 Hz stereo 32-bit float WAV through libsndfile, which writes it
// through calls of ours into a replacement file, so that each of its writes and seeks is checked.
#pragma once

#include <cstdint>
#include <string>

#include "wav/file_replace.h"

struct sf_private_tag;

class stem_sound {
public:
    // Writes into file, which stays the caller's to finish and place.
    explicit stem_sound(replacement_file& file) : file_(file) {}
    ~stem_sound();
    stem_sound(const stem_sound&) = delete;
    stem_sound& operator=(const stem_sound&) = delete;

    // Each returns the empty text, or what failed with the file's name. After a failure the
    // others fail the same way.
    // Starts the file: its header, without the PEAK chunk.
    std::string open();
    // Adds the sampler chunk of one endless forward loop over the first frames.
    std::string loop_whole(std::int64_t frames);
    // Writes count interleaved frames.
    std::string write(const float* frames, std::int64_t count);
    // Completes the header with the sizes. A write or seek of it that fails is reported even
    // where the library's close does not report it.
    std::string close();

    // The library's calls into the file; public for its table of them.
    std::int64_t length() const { return length_; }
    std::int64_t seek(std::int64_t offset, int whence);
    std::int64_t read(void* data, std::int64_t size);
    std::int64_t write_bytes(const void* data, std::int64_t size);
    std::int64_t tell() const { return position_; }

private:
    std::string failed(const char* step, const char* why);

    replacement_file& file_;
    sf_private_tag* sound_ = nullptr;
    std::int64_t position_ = 0;
    std::int64_t length_ = 0;
    std::string failure_;  // the first write or seek that failed
};
