// The mix read once from start to end, its blocks made ahead of the reader on other threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/block_source.h"
#include "audio/mix.h"
#include "audio/thread_count.h"

// Blocks come in order from frame 0, each kBlockFrames long but the last. Worker threads take
// the next block nobody has taken, at most a ring of slots ahead of the reader, and the reader
// makes one itself only when no worker has taken it; a thread with nothing to do sleeps on a
// condition until it has. Every block holds the same values whichever thread made it.
// read_converted has the workers convert the blocks too, into a ring of bytes that the reader
// writes from as it is, kRunBlocks at a time; read_block keeps each block's tracks for the
// stems. From a read out of order on, every block is made on the spot.
class mix_stream : public block_source {
public:
    // threads: how many threads make blocks at once, the reader's among them, kMostMixThreads
    // at most; with 1 the reader makes every block itself.
    explicit mix_stream(mix_record& mix, int threads = run_threads(0));
    ~mix_stream() override;
    mix_stream(const mix_stream&) = delete;
    mix_stream& operator=(const mix_stream&) = delete;

    const std::string& header_text() const override { return mix_.header_text(); }
    bool read_block(std::int64_t from, std::size_t n, float* left, float* right) override;
    // Up to kRunBlocks blocks at a time, never past the next multiple of kRunBlocks.
    const unsigned char* read_converted(std::int64_t from, std::size_t most, const block_conversion& conversion,
                                        std::size_t& frames) override;
    std::string failure() const override;

    // Each track's own block of the last read_block, before its gain.
    const float* track_left(int k) const { return tracks_ + (2 * k) * kBlockFrames; }
    const float* track_right(int k) const { return tracks_ + (2 * k + 1) * kBlockFrames; }

    // The blocks of one read_converted: 64 K frames, 256 KiB of 16-bit stereo, so that the
    // writer hands the kernel few large writes.
    static constexpr std::int64_t kRunBlocks = 16;
    // Past four, more threads made an hour's track slower, not faster: the writer sets the
    // pace there, and the others only wait on one another (docs/performance.md).
    static constexpr int kMostMixThreads = 4;

private:
    enum class mode { unstarted, floats, converted, on_the_spot };
    struct room;
    std::size_t frames_of(std::int64_t block) const;
    void start(mode kind);
    void stop();
    void work(std::size_t worker);
    // Under the lock: whether a thread may take the next block, and taking it.
    bool may_take() const;
    void make_taken(std::unique_lock<std::mutex>& lock, room& own);
    std::string make(std::int64_t block, room& own);
    void release_before(std::int64_t block);
    bool wait_until_made(std::unique_lock<std::mutex>& lock, std::int64_t end);

    mix_record& mix_;
    const std::int64_t blocks_;
    const int threads_;
    mode mode_ = mode::unstarted;
    block_conversion conversion_;
    std::size_t ring_ = 0;                      // slots a block can be made into
    std::vector<std::unique_ptr<room>> slots_;  // read_block's: a block and its tracks
    std::vector<unsigned char> bytes_;          // read_converted's: a slot's bytes after another's
    std::vector<std::unique_ptr<room>> rooms_;  // read_converted's: a worker's room to mix in
    std::unique_ptr<room> own_;                 // the reader's
    const float* tracks_;

    mutable std::mutex mutex_;
    std::condition_variable work_changed_;  // room to make a block, or the end
    std::condition_variable made_;          // the block the reader waits for
    std::vector<std::int64_t> made_block_;  // the block each slot holds once made, else -1
    std::int64_t next_taken_ = 0;           // the first block no thread has taken
    std::int64_t released_ = 0;             // the reader is done with the blocks before this
    std::int64_t made_until_ = 0;           // every block before this is made
    std::int64_t made_limit_;               // no block from this one on is made: the end, or one that failed
    std::int64_t reader_wants_ = -1;        // the reader sleeps until made_until_ passes this
    int idle_workers_ = 0;
    bool stopping_ = false;
    std::string failure_;                   // why the block at made_limit_ failed
    std::vector<std::thread> workers_;

    std::int64_t next_block_ = 0;  // what the reader asks for next, when it reads in order
};
