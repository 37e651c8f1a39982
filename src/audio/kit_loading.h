// Loads the 25 kit files on other threads while the run goes on, two at a time where the machine has a second core.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "audio/drum_kit.h"
#include "audio/sample.h"
#include "audio/sample_file.h"

// Starts filling kit[k] from kKitLoadOrder[k] in folder (empty: the working directory), and
// reports[k] with what the load met, as soon as it is made; neither may be touched until
// wait() returns. What the files hold decides the records, not which thread read them.
class kit_load {
public:
    kit_load(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
             const std::filesystem::path& folder = {});
    // Leaves the files not yet begun and waits for the ones under way.
    ~kit_load();
    kit_load(const kit_load&) = delete;
    kit_load& operator=(const kit_load&) = delete;

    // Loads files on this thread too until all are done. loaded(k) is called on this thread
    // for k = 0, 1, ... 24 in order, each once its file and every file before it are loaded.
    void wait(const std::function<void(int)>& loaded);

private:
    class state;
    std::unique_ptr<state> state_;
};

// Starts a kit_load and waits for it.
void load_kit_files(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                    const std::function<void(int)>& loaded, const std::filesystem::path& folder = {});
