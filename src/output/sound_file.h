// A sound file through libsndfile (a stem, or the mix in a format other than the 16-bit WAV),
// which writes it through calls of ours into a replacement file, so that each of its writes and
// seeks is checked. The frames come at the mix's rate and are resampled to the file's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/file_replace.h"
#include "output/sound_format.h"
#include "output/stream_resampler.h"
#include "wav/cue_chunks.h"

struct sf_private_tag;

class sound_file {
public:
    // Writes into file, which stays the caller's to finish and place; by default a 32-bit
    // float WAV file at the mix's rate.
    explicit sound_file(replacement_file& file, sound_layout layout = {}) : file_(file), layout_(layout) {}
    ~sound_file();
    sound_file(const sound_file&) = delete;
    sound_file& operator=(const sound_file&) = delete;

    // Each returns the empty text, or what failed with the file's name. After a failure the
    // others fail the same way.
    // Starts the file: its header, without the PEAK chunk. With at_file_rate the frames come
    // resampled already, through write_at_file_rate(), and none is resampled here.
    std::string open(bool at_file_rate = false);
    // Marks one endless forward loop over the first frames as the layout's format marks it: a
    // sampler chunk, or the LOOPSTART and LOOPLENGTH comments.
    std::string loop_whole(std::int64_t frames);
    // After open(), before any frame: marks each point (its frame at the mix's rate) as a cue
    // point with its label, where the format carries them (WAV); elsewhere it does nothing.
    std::string mark_cues(const std::vector<cue_point>& points);
    // Writes count interleaved frames: as they are in a float file, else clamped to [-1, 1]
    // and made 16-bit as the 16-bit WAV makes them (so a 16-bit FLAC file holds its very
    // values) or rounded to 24 bits.
    std::string write(const float* frames, std::int64_t count);
    // Writes count interleaved frames at the file's rate, as write() does once it has resampled
    // them: so that one thread can resample while another encodes.
    std::string write_at_file_rate(const float* frames, std::int64_t count) { return put(frames, count); }
    // Frames in the file so far.
    std::int64_t frames() const { return frames_; }
    // Resamples the last frames out of the filter and completes the header with the sizes. A
    // write or seek of it that fails is reported even where the library's close does not report it.
    std::string close();

    // The library's calls into the file; public for its table of them.
    std::int64_t length() const { return length_; }
    std::int64_t seek(std::int64_t offset, int whence);
    std::int64_t read(void* data, std::int64_t size);
    std::int64_t write_bytes(const void* data, std::int64_t size);
    std::int64_t tell() const { return position_; }

private:
    std::string failed(const char* step, const char* why);
    std::string put(const float* frames, std::int64_t count);

    replacement_file& file_;
    sound_layout layout_;
    std::unique_ptr<stream_resampler> resampler_;  // when the file's rate is not the mix's
    std::vector<int> wide_;                         // a block in the file's integer width
    std::vector<short> narrow_;
    std::int64_t frames_ = 0;
    std::int64_t flac_loop_frames_ = -1;  // a FLAC file's loop, written once it is closed
    sf_private_tag* sound_ = nullptr;
    std::int64_t position_ = 0;
    std::int64_t length_ = 0;
    std::string failure_;  // the first write or seek that failed
    std::vector<unsigned char> labels_;  // the labels' list, which the library reads when it closes the file
};
