// The mix made on several threads; the blocks are independent, so only their order needs care.
#include "audio/mix_stream.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

namespace {

// read_block's slots: a few a thread, enough to ride over an uneven block. read_converted's
// ring holds two runs: the workers make the next while the reader writes one.
constexpr std::size_t kSlotsPerThread = 2;
constexpr std::size_t kLeastSlots = 4;

}  // namespace

struct mix_stream::room {
    explicit room(std::size_t track_room) : tracks(track_room) {}
    float left[kBlockFrames];
    float right[kBlockFrames];
    std::vector<float> tracks;
};

mix_stream::mix_stream(mix_record& mix, int threads)
    : mix_(mix),
      blocks_((mix.frames + static_cast<std::int64_t>(kBlockFrames) - 1) / static_cast<std::int64_t>(kBlockFrames)),
      threads_(std::clamp(threads, 1, kMostMixThreads)),
      own_(std::make_unique<room>(mix.track_room_floats())),
      tracks_(own_->tracks.data()),
      made_limit_(blocks_)
{
}

mix_stream::~mix_stream() { stop(); }

std::size_t mix_stream::frames_of(std::int64_t block) const
{
    return static_cast<std::size_t>(
        std::min<std::int64_t>(kBlockFrames, mix_.frames - block * static_cast<std::int64_t>(kBlockFrames)));
}

void mix_stream::start(mode kind)
{
    mode_ = kind;
    const auto workers = static_cast<std::size_t>(std::clamp<std::int64_t>(threads_ - 1, 0, blocks_ - 1));
    if (kind == mode::floats) {
        ring_ = std::max(kLeastSlots, kSlotsPerThread * static_cast<std::size_t>(threads_));
        for (std::size_t k = 0; k < ring_; ++k) slots_.push_back(std::make_unique<room>(mix_.track_room_floats()));
    } else {
        ring_ = 2 * static_cast<std::size_t>(kRunBlocks);
        bytes_.resize(ring_ * kBlockFrames * conversion_.bytes_per_frame);
        for (std::size_t k = 0; k < workers; ++k) rooms_.push_back(std::make_unique<room>(mix_.track_room_floats()));
    }
    made_block_.assign(ring_, -1);
    for (std::size_t k = 0; k < workers; ++k) {
        try {
            workers_.emplace_back([this, k] { work(k); });
        } catch (const std::system_error&) {
            break;  // fewer threads to be had: the reader makes what they leave
        }
    }
}

void mix_stream::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    slots_.clear();
    rooms_.clear();
    bytes_ = {};
    mode_ = mode::on_the_spot;
}

bool mix_stream::may_take() const
{
    return next_taken_ < made_limit_ && next_taken_ < released_ + static_cast<std::int64_t>(ring_) && !stopping_;
}

std::string mix_stream::make(std::int64_t block, room& own)
{
    const auto from = block * static_cast<std::int64_t>(kBlockFrames);
    const std::size_t n = frames_of(block);
    try {
        if (mode_ == mode::floats) {
            room& slot = *slots_[static_cast<std::size_t>(block) % ring_];
            mix_.mix_into(from, n, slot.left, slot.right, slot.tracks.data());
        } else {
            mix_.mix_into(from, n, own.left, own.right, own.tracks.data());
            const std::size_t at = static_cast<std::size_t>(block) % ring_ * kBlockFrames * conversion_.bytes_per_frame;
            conversion_.convert(own.left, own.right, n, bytes_.data() + at);
        }
    } catch (const std::bad_alloc&) {
        return "out of memory while mixing the track; close other programs, or make a shorter track";
    } catch (const std::exception& e) {
        return std::string("cannot mix the track: ") + e.what();
    }
    return {};
}

// Takes the next block, makes it without the lock, and marks it made.
void mix_stream::make_taken(std::unique_lock<std::mutex>& lock, room& own)
{
    const std::int64_t block = next_taken_++;
    lock.unlock();
    std::string failed = make(block, own);
    lock.lock();
    if (!failed.empty()) {
        // The blocks before it are still made and read; none after it is.
        if (block < made_limit_) {
            made_limit_ = block;
            failure_ = std::move(failed);
        }
        work_changed_.notify_all();
        made_.notify_one();
        return;
    }
    made_block_[static_cast<std::size_t>(block) % ring_] = block;
    while (made_until_ < next_taken_ && made_block_[static_cast<std::size_t>(made_until_) % ring_] == made_until_)
        ++made_until_;
    if (reader_wants_ >= 0 && (made_until_ >= reader_wants_ || made_until_ >= made_limit_)) made_.notify_one();
}

void mix_stream::work(std::size_t worker)
{
    room& own = mode_ == mode::converted ? *rooms_[worker] : *own_;  // a slot's room, in floats
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_workers_;
        work_changed_.wait(lock, [&] { return may_take() || stopping_ || next_taken_ >= made_limit_; });
        --idle_workers_;
        if (!may_take()) return;
        // Woken one at a time: each wakes the next while there is room for more, so that the
        // reader, which sets the pace, pays for one wake-up a run.
        if (idle_workers_ > 0 && next_taken_ + 1 < std::min(made_limit_, released_ + static_cast<std::int64_t>(ring_)))
            work_changed_.notify_one();
        make_taken(lock, own);
    }
}

// Under the lock. Wakes an idle worker once half the ring is free again, not at every block:
// each wake-up is a system call.
void mix_stream::release_before(std::int64_t block)
{
    released_ = std::max(released_, block);
    const std::int64_t free = released_ + static_cast<std::int64_t>(ring_) - next_taken_;
    if (idle_workers_ > 0 && next_taken_ < made_limit_ && free >= static_cast<std::int64_t>(ring_ / 2))
        work_changed_.notify_one();
}

// Under the lock: until every block before end is made, making the next one here when no
// worker has taken it. False when a block before end failed.
bool mix_stream::wait_until_made(std::unique_lock<std::mutex>& lock, std::int64_t end)
{
    while (made_until_ < end) {
        if (made_until_ >= made_limit_) return false;
        if (may_take()) {
            make_taken(lock, *own_);
            continue;
        }
        reader_wants_ = end;
        made_.wait(lock);
        reader_wants_ = -1;
    }
    return true;
}

bool mix_stream::read_block(std::int64_t from, std::size_t n, float* left, float* right)
{
    const std::int64_t block = from / static_cast<std::int64_t>(kBlockFrames);
    const bool in_order = (mode_ == mode::unstarted || mode_ == mode::floats) && block == next_block_ &&
                          from == block * static_cast<std::int64_t>(kBlockFrames) && block < blocks_ &&
                          n == frames_of(block);
    next_block_ = block + 1;
    if (!in_order) {
        // Out of order, the blocks made ahead would never all be taken.
        if (mode_ != mode::on_the_spot) stop();
        tracks_ = own_->tracks.data();
        try {
            mix_.mix_into(from, n, left, right, own_->tracks.data());
        } catch (const std::exception& e) {
            const std::lock_guard lock(mutex_);
            failure_ = std::string("cannot mix the track: ") + e.what();
            return false;
        }
        return true;
    }
    if (mode_ == mode::unstarted) start(mode::floats);
    {
        std::unique_lock lock(mutex_);
        release_before(block);
        if (!wait_until_made(lock, block + 1)) return false;
    }
    const room& slot = *slots_[static_cast<std::size_t>(block) % ring_];
    std::copy_n(slot.left, n, left);
    std::copy_n(slot.right, n, right);
    tracks_ = slot.tracks.data();
    return true;
}

const unsigned char* mix_stream::read_converted(std::int64_t from, std::size_t most,
                                                const block_conversion& conversion, std::size_t& frames)
{
    const std::int64_t block = from / static_cast<std::int64_t>(kBlockFrames);
    const bool same_conversion = mode_ == mode::unstarted ||
                                 (mode_ == mode::converted && conversion.convert == conversion_.convert &&
                                  conversion.bytes_per_frame == conversion_.bytes_per_frame);
    const bool in_order = same_conversion && block == next_block_ &&
                          from == block * static_cast<std::int64_t>(kBlockFrames) && block < blocks_ &&
                          most >= frames_of(block);
    if (!in_order) {
        if (mode_ != mode::on_the_spot) stop();
        next_block_ = -1;
        return convert_on_the_spot(from, most, conversion, frames);
    }
    if (mode_ == mode::unstarted) {
        conversion_ = conversion;
        start(mode::converted);
    }
    // The run: the blocks from this one to the next multiple of kRunBlocks, as most allow.
    std::int64_t end = block + 1;
    std::size_t count = frames_of(block);
    while (end < blocks_ && end % kRunBlocks != 0 && count + frames_of(end) <= most) count += frames_of(end++);
    next_block_ = end;
    {
        std::unique_lock lock(mutex_);
        release_before(block);
        if (!wait_until_made(lock, end)) return nullptr;
    }
    frames = count;
    return bytes_.data() + static_cast<std::size_t>(block) % ring_ * kBlockFrames * conversion_.bytes_per_frame;
}

std::string mix_stream::failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}
