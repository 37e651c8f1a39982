// The cymbal files load one after another on one thread: they are 20 at most, and the drums'
// loading already keeps the other cores busy.
#include "audio/cymbal_kit.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace {

bool is_needed(drum which, const std::vector<drum>& needed)
{
    return std::find(needed.begin(), needed.end(), which) != needed.end();
}

std::filesystem::path path_in(const std::filesystem::path& folder, const char* name)
{
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

}  // namespace

std::vector<std::string> missing_cymbal_files(const std::filesystem::path& folder, const std::vector<drum>& needed)
{
    std::vector<std::string> missing;
    for (const kit_entry& entry : kCymbalLoadOrder) {
        if (!is_needed(entry.which, needed)) continue;
        std::error_code error;
        if (!std::filesystem::exists(path_in(folder, entry.file_name), error)) missing.emplace_back(entry.file_name);
    }
    return missing;
}

std::string missing_cymbals_message(const std::vector<std::string>& missing, const std::string& kit_label, bool ride)
{
    std::string text = std::string(ride ? "--cymbals --ride" : "--cymbals") + " needs " +
                       (ride ? "the crash and ride files" : "the hi-hat and crash files") + ", and " + kit_label +
                       " lacks " + std::to_string(missing.size()) + " of them:";
    for (const std::string& name : missing) text += " " + name;
    return text + ". Make a kit that has them with 'drumdice-kit synth DIR' and play it with --kit DIR.";
}

class cymbal_kit_load::state {
public:
    state(std::array<sample, kCymbalKitFiles>& kit, std::array<sample_file_report, kCymbalKitFiles>& reports,
          const std::filesystem::path& folder, const std::vector<drum>& needed)
        : kit_(kit), reports_(reports), folder_(folder), needed_(needed)
    {
    }

    void load()
    {
        try {
            sample_file_buffer buffer;
            for (int k = 0; k < kCymbalKitFiles; ++k)
                if (is_needed(kCymbalLoadOrder[k].which, needed_))
                    reports_[k] = load_sample(kit_[k], path_in(folder_, kCymbalLoadOrder[k].file_name).c_str(), buffer);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    void rethrow_failure()
    {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    std::thread thread;

private:
    std::array<sample, kCymbalKitFiles>& kit_;
    std::array<sample_file_report, kCymbalKitFiles>& reports_;
    std::filesystem::path folder_;
    std::vector<drum> needed_;
    std::exception_ptr failure_;
};

cymbal_kit_load::cymbal_kit_load(std::array<sample, kCymbalKitFiles>& kit,
                                 std::array<sample_file_report, kCymbalKitFiles>& reports,
                                 const std::filesystem::path& folder, const std::vector<drum>& needed)
    : state_(std::make_unique<state>(kit, reports, folder, needed))
{
    try {
        state_->thread = std::thread([s = state_.get()] { s->load(); });
    } catch (const std::system_error&) {
        // No thread to be had: wait() loads them.
    }
}

cymbal_kit_load::~cymbal_kit_load()
{
    if (state_->thread.joinable()) state_->thread.join();
}

void cymbal_kit_load::wait()
{
    if (state_->thread.joinable())
        state_->thread.join();
    else
        state_->load();
    state_->rethrow_failure();
}
