// Parsing the kit's text is the main fixed cost of a run; the files are independent, so a
// second thread takes every file that the first has not yet claimed.
#include "audio/kit_loading.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

class kit_loader {
public:
    kit_loader(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports)
        : kit_(kit), reports_(reports)
    {
    }

    // Loads files until none is left unclaimed; on the calling thread, reports the files
    // that are ready after each one.
    void work(const std::function<void(int)>* loaded)
    {
        sample_file_buffer buffer;
        for (int k = next_++; k < kKitFiles; k = next_++) {
            try {
                reports_[k] = load_sample(kit_[k], kKitLoadOrder[k].file_name, buffer);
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

private:
    std::array<sample, kKitFiles>& kit_;
    std::array<sample_file_report, kKitFiles>& reports_;
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
    bool done_[kKitFiles] = {};
    int reported_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

void load_kit_files(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                    const std::function<void(int)>& loaded)
{
    kit_loader loader(kit, reports);
    std::thread helper;
    if (std::thread::hardware_concurrency() > 1) {
        try {
            helper = std::thread([&loader] { loader.work(nullptr); });
        } catch (const std::system_error&) {
            // No second thread to be had: this one loads every file.
        }
    }
    try {
        loader.work(&loaded);
        loader.report_in_order(loaded, true);
    } catch (...) {
        loader.stop();
        if (helper.joinable()) helper.join();
        throw;
    }
    if (helper.joinable()) helper.join();
    loader.rethrow_failure();
}
