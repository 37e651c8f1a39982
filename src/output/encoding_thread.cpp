// The encoder's thread: a bounded queue of pieces, taken in order, each waiter asleep on a condition.
#include "output/encoding_thread.h"

#include <algorithm>
#include <system_error>
#include <utility>

encoding_thread::encoding_thread(sound_file& file) : file_(file)
{
    try {
        thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: write() writes on the caller's.
    }
}

encoding_thread::~encoding_thread() { finish(); }

std::string encoding_thread::write(const float* frames, std::int64_t count)
{
    if (!thread_.joinable()) {
        if (failure_.empty() && !ended_) failure_ = file_.write_at_file_rate(frames, count);
        return failure_;
    }
    std::unique_lock lock(mutex_);
    if (queued_.size() >= kMostQueued) {
        // Asleep until the encoder has taken half the queue: a wake-up a piece would cost a
        // system call a piece.
        writer_waits_ = true;
        changed_.wait(lock, [&] { return queued_.size() <= kMostQueued / 2 || !failure_.empty(); });
        writer_waits_ = false;
    }
    if (!failure_.empty()) return failure_;
    std::vector<float> piece;
    if (!spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    piece.assign(frames, frames + 2 * count);
    lock.lock();
    queued_.push_back(std::move(piece));
    if (encoder_waits_) changed_.notify_all();
    return {};
}

void encoding_thread::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        encoder_waits_ = true;
        changed_.wait(lock, [&] { return !queued_.empty() || ended_; });
        encoder_waits_ = false;
        if (queued_.empty()) return;
        std::vector<float> piece = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        std::string failed = file_.write_at_file_rate(piece.data(), static_cast<std::int64_t>(piece.size() / 2));
        lock.lock();
        spare_.push_back(std::move(piece));
        if (!failed.empty()) {
            failure_ = std::move(failed);
            queued_.clear();
            changed_.notify_all();
            return;
        }
        if (writer_waits_ && queued_.size() <= kMostQueued / 2) changed_.notify_all();
    }
}

std::string encoding_thread::finish()
{
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return failure_;
}
