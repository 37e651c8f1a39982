// Parsing the kit's text is the main fixed cost of a run; the files are independent, so the
// threads take them one by one, each the next that nobody has claimed.
#include "audio/kit_loading.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

class kit_load::state {
public:
    state(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
          const std::filesystem::path& folder)
        : kit_(kit), reports_(reports)
    {
        for (int k = 0; k < kKitFiles; ++k)
            paths_[k] = folder.empty() ? kKitLoadOrder[k].file_name : (folder / kKitLoadOrder[k].file_name).string();
    }

    // Loads files until none is left unclaimed; on the waiting thread, reports the files
    // that are ready after each one.
    void work(const std::function<void(int)>* loaded)
    {
        sample_file_buffer buffer;
        for (int k = next_++; k < kKitFiles; k = next_++) {
            try {
                reports_[k] = load_sample(kit_[k], paths_[k].c_str(), buffer);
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

    // Calls loaded(k) for every file whose predecessors are done, waiting for them when asked.
    void report_in_order(const std::function<void(int)>& loaded, bool wait)
    {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (reported_ == kKitFiles) return;
                if (wait) ready_.wait(lock, [&] { return done_[reported_]; });
                if (!done_[reported_]) return;
            }
            loaded(reported_++);
        }
    }

    // Leaves the files not yet claimed unloaded.
    void stop() { next_ = kKitFiles; }

    void rethrow_failure()
    {
        if (failure_) std::rethrow_exception(failure_);
    }

    std::vector<std::thread> threads;

private:
    std::array<sample, kKitFiles>& kit_;
    std::array<sample_file_report, kKitFiles>& reports_;
    std::array<std::string, kKitFiles> paths_;
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
    bool done_[kKitFiles] = {};
    int reported_ = 0;
    std::exception_ptr failure_;
};

kit_load::kit_load(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                   const std::filesystem::path& folder)
    : state_(std::make_unique<state>(kit, reports, folder))
{
    // One thread a core, two at most; the waiting thread joins them when it has nothing else
    // to do. Even one core gets a thread: the kit loads while the user types the answers.
    const unsigned cores = std::thread::hardware_concurrency();
    for (unsigned k = 0; k < (cores > 1 ? 2u : 1u); ++k) {
        try {
            state_->threads.emplace_back([s = state_.get()] { s->work(nullptr); });
        } catch (const std::system_error&) {
            break;  // fewer threads: wait() loads what they leave
        }
    }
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
