// A sound file encoded on a thread of its own, so that the frames can be made and resampled
// on others meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/sound_file.h"

// Frames handed over in order are written by file.write_at_file_rate() on the thread, in the
// same pieces; the file is not touched on any other thread until finish() returns. Where no
// thread can be had, they are written on the caller's.
class encoding_thread {
public:
    explicit encoding_thread(sound_file& file);
    ~encoding_thread();
    encoding_thread(const encoding_thread&) = delete;
    encoding_thread& operator=(const encoding_thread&) = delete;

    // Hands count interleaved frames over, copied. The empty text, or what failed of an
    // earlier piece: nothing more is written then.
    std::string write(const float* frames, std::int64_t count);
    // Waits until every piece handed over is written; the first failure, or the empty text.
    std::string finish();

private:
    // A few pieces of a block each, enough to ride over an uneven one.
    static constexpr std::size_t kMostQueued = 8;
    void work();

    sound_file& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> queued_;
    std::vector<std::vector<float>> spare_;  // written pieces, kept for their room
    bool ended_ = false;
    bool writer_waits_ = false;   // for room in the queue
    bool encoder_waits_ = false;  // for a piece
    std::string failure_;
    std::thread thread_;
};
