// The mix read once from start to end, with a second thread making blocks ahead of the reader.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/block_source.h"
#include "audio/mix.h"

// Blocks come in order from frame 0, each kBlockFrames long but the last: the worker makes
// two blocks of every three, the reader the third, so that both cores render and mix while
// the reader also converts and writes. Every block holds the same values whichever thread
// made it. A read out of that order is made on the spot.
class mix_stream : public block_source {
public:
    explicit mix_stream(mix_record& mix);
    ~mix_stream() override;
    mix_stream(const mix_stream&) = delete;
    mix_stream& operator=(const mix_stream&) = delete;

    const std::string& header_text() const override { return mix_.header_text(); }
    bool read_block(std::int64_t from, std::size_t n, float* left, float* right) override;

    // Each track's own block of the last read_block, before its gain.
    const float* track_left(int k) const { return tracks_ + (2 * k) * kBlockFrames; }
    const float* track_right(int k) const { return tracks_ + (2 * k + 1) * kBlockFrames; }

private:
    struct slot;
    static bool made_by_worker(std::int64_t block) { return block % 3 != 0; }
    // The worker's count of blocks before this one of its own.
    static std::int64_t worker_index(std::int64_t block) { return (block - 1) - (block - 1) / 3; }
    std::size_t frames_of(std::int64_t block) const;
    void work();
    void release_held();
    void stop_worker();

    mix_record& mix_;
    const std::int64_t blocks_;
    std::vector<float> own_tracks_;
    const float* tracks_;
    std::vector<std::unique_ptr<slot>> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t next_block_ = 0;  // what the reader asks for next, when it reads in order
    slot* held_ = nullptr;         // the worker's block the reader still looks at
    bool stopping_ = false;
    std::thread worker_;
};
