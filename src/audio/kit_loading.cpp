// Parsing the kit's text is the main fixed cost of a run; the files are independent, so the
// threads take them one by one, each the next that nobody has claimed, the drums' first.
#include "audio/kit_loading.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/cymbal_kit.h"

namespace {

// One file to load, and where its record and report go.
struct load_job {
    sample* record;
    sample_file_report* report;
    std::string path;
};

}  // namespace

class kit_load::state {
public:
    state(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
          const std::filesystem::path& folder, bool loudness)
        : loudness_(loudness)
    {
        for (int k = 0; k < kKitFiles; ++k)
            jobs_.push_back({&kit[k], &reports[k], kit_file_path(folder, kKitLoadOrder[k].file_name).string()});
    }

    // The cymbals' files come after the drums', so that the drums' are reported soonest.
    void add_cymbals(std::array<sample, kCymbalKitFiles>& kit, std::array<sample_file_report, kCymbalKitFiles>& reports,
                     const std::filesystem::path& folder, const std::vector<drum>& cymbals)
    {
        for (const int k : cymbal_files_of(cymbals))
            jobs_.push_back({&kit[k], &reports[k], kit_file_path(folder, kCymbalLoadOrder[k].file_name).string()});
    }

    // Before any thread starts.
    void seal() { done_.assign(jobs_.size(), false); }

    // Loads files until none is left unclaimed; on the waiting thread, reports the drum files
    // that are ready after each one.
    void work(const std::function<void(int)>* loaded)
    {
        sample_file_buffer buffer;
        const auto jobs = static_cast<int>(jobs_.size());
        for (int k = next_++; k < jobs; k = next_++) {
            try {
                *jobs_[k].report = load_sample(*jobs_[k].record, jobs_[k].path.c_str(), buffer);
                // While its values are still in the cache.
                if (loudness_) jobs_[k].record->loudness = measure_loudness(*jobs_[k].record);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                done_[k] = true;
            }
            ready_.notify_all();
            if (loaded != nullptr) report_in_order(*loaded, false);
        }
    }

    // Calls loaded(k) for every drum file whose predecessors are done, waiting for them when asked.
    void report_in_order(const std::function<void(int)>& loaded, bool wait)
    {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (reported_ == kKitFiles) return;
                if (wait) ready_.wait(lock, [&] { return static_cast<bool>(done_[reported_]); });
                if (!done_[reported_]) return;
            }
            loaded(reported_++);
        }
    }

    // Leaves the files not yet claimed unloaded.
    void stop() { next_ = static_cast<int>(jobs_.size()); }

    void rethrow_failure()
    {
        if (failure_) std::rethrow_exception(failure_);
    }

    // The waiting thread joins them when it has nothing else to do; no more threads than files.
    void start_threads(int loaders)
    {
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(loaders, 0)), jobs_.size());
        for (std::size_t k = 0; k < count; ++k) {
            try {
                threads.emplace_back([this] { work(nullptr); });
            } catch (const std::system_error&) {
                break;  // fewer threads: wait() loads what they leave
            }
        }
    }

    std::vector<std::thread> threads;

private:
    const bool loudness_;
    std::vector<load_job> jobs_;
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<bool> done_;
    int reported_ = 0;
    std::exception_ptr failure_;
};

kit_load::kit_load(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                   const std::filesystem::path& folder, const kit_load_options& options)
    : state_(std::make_unique<state>(kit, reports, folder, options.loudness))
{
    state_->seal();
    state_->start_threads(options.loaders);
}

kit_load::kit_load(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                   const std::filesystem::path& folder, std::array<sample, kCymbalKitFiles>& cymbal_kit,
                   std::array<sample_file_report, kCymbalKitFiles>& cymbal_reports, const std::vector<drum>& cymbals,
                   const kit_load_options& options)
    : state_(std::make_unique<state>(kit, reports, folder, options.loudness))
{
    state_->add_cymbals(cymbal_kit, cymbal_reports, folder, cymbals);
    state_->seal();
    state_->start_threads(options.loaders);
}

kit_load::~kit_load()
{
    state_->stop();
    for (std::thread& t : state_->threads)
        if (t.joinable()) t.join();
}

void kit_load::wait(const std::function<void(int)>& loaded)
{
    state_->work(&loaded);
    state_->report_in_order(loaded, true);
    for (std::thread& t : state_->threads)
        if (t.joinable()) t.join();
    state_->rethrow_failure();
}

void load_kit_files(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                    const std::function<void(int)>& loaded, const std::filesystem::path& folder)
{
    kit_load(kit, reports, folder).wait(loaded);
}
