// The mix made on two threads; the blocks are independent, so only their order needs care.
#include "audio/mix_stream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

#include <sched.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Four blocks ahead at most: enough to ride over an uneven block, little memory.
constexpr std::size_t kSlots = 4;

// A thread about to wait for the other first watches this long for what it waits for, and
// only then sleeps: a block takes some tens of microseconds to make, and a sleep and its
// wake-up cost the kernel about as much. A one-hour track met some 7 000 waits in its
// 39 000 blocks.
constexpr auto kSpinTime = std::chrono::microseconds(50);

// A second thread only pays where it runs beside the first: not where the process may use one
// core alone (taskset, a container's CPU set), whatever the machine has. There the two would
// take turns, and a wait that watches for the other would hold up the very thread it waits for.
bool may_run_on_two_cores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return std::thread::hardware_concurrency() >= 2;
    return CPU_COUNT(&cores) >= 2;
}

// Returns once ready() holds or kSpinTime has passed.
template <class Ready>
void spin_until(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    while (!ready()) {
        for (int k = 0; k < 16; ++k) {
#if defined(__x86_64__)
            _mm_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) return;
    }
}

}  // namespace

struct mix_stream::slot {
    explicit slot(std::size_t track_room) : tracks(track_room) {}
    enum class state { free, ready, held };
    // Changed under the mutex; read without it too, while a thread waits a moment before sleeping.
    std::atomic<state> now = state::free;
    std::atomic<std::int64_t> block = -1;  // the block it holds when ready or held
    float left[kBlockFrames];
    float right[kBlockFrames];
    std::vector<float> tracks;
};

mix_stream::mix_stream(mix_record& mix)
    : mix_(mix),
      blocks_((mix.frames + static_cast<std::int64_t>(kBlockFrames) - 1) / static_cast<std::int64_t>(kBlockFrames)),
      own_tracks_(mix.track_room_floats()),
      tracks_(own_tracks_.data())
{
    if (blocks_ < 2 || !may_run_on_two_cores()) return;
    for (std::size_t k = 0; k < kSlots; ++k) slots_.push_back(std::make_unique<slot>(mix.track_room_floats()));
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        slots_.clear();  // no second thread to be had: every block is made on the spot
    }
}

mix_stream::~mix_stream() { stop_worker(); }

void mix_stream::stop_worker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
    slots_.clear();
}

std::size_t mix_stream::frames_of(std::int64_t block) const
{
    return static_cast<std::size_t>(
        std::min<std::int64_t>(kBlockFrames, mix_.frames - block * static_cast<std::int64_t>(kBlockFrames)));
}

void mix_stream::work()
{
    for (std::int64_t block = 1; block < blocks_; ++block) {
        if (!made_by_worker(block)) continue;
        slot& s = *slots_[static_cast<std::size_t>(worker_index(block)) % kSlots];
        spin_until([&] { return s.now == slot::state::free; });
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || s.now == slot::state::free; });
            if (stopping_) return;
        }
        mix_.mix_into(block * static_cast<std::int64_t>(kBlockFrames), frames_of(block), s.left, s.right,
                      s.tracks.data());
        {
            const std::lock_guard lock(mutex_);
            s.block = block;
            s.now = slot::state::ready;
        }
        changed_.notify_all();
    }
}

void mix_stream::release_held()
{
    if (held_ == nullptr) return;
    {
        const std::lock_guard lock(mutex_);
        held_->now = slot::state::free;
        held_ = nullptr;
    }
    changed_.notify_all();
}

bool mix_stream::read_block(std::int64_t from, std::size_t n, float* left, float* right)
{
    release_held();
    const std::int64_t block = from / static_cast<std::int64_t>(kBlockFrames);
    const bool in_order = !slots_.empty() && block == next_block_ &&
                          from == block * static_cast<std::int64_t>(kBlockFrames) && block < blocks_ &&
                          n == frames_of(block);
    next_block_ = block + 1;
    // Out of order, the worker's blocks would never all be taken: from then on every block
    // is made on the spot.
    if (!in_order && !slots_.empty()) stop_worker();
    if (!in_order || !made_by_worker(block)) {
        mix_.mix_into(from, n, left, right, own_tracks_.data());
        tracks_ = own_tracks_.data();
        return true;
    }
    slot& s = *slots_[static_cast<std::size_t>(worker_index(block)) % kSlots];
    spin_until([&] { return s.now == slot::state::ready && s.block == block; });
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return s.now == slot::state::ready && s.block == block; });
        s.now = slot::state::held;
        held_ = &s;
    }
    std::copy_n(s.left, n, left);
    std::copy_n(s.right, n, right);
    tracks_ = s.tracks.data();
    return true;
}
