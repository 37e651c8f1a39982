// Loads the kit files a run plays on other threads while the run goes on.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "score/drum_kit.h"
#include "audio/sample.h"
#include "audio/sample_file.h"

// How a kit is loaded.
struct kit_load_options {
    // Threads that load the files; the one that waits joins them, and with none loads them all.
    int loaders = 2;
    // Each record's loudness measured as soon as it is loaded, on the thread that loaded it,
    // for a run that ranks the variants by it.
    bool loudness = false;
};

// Starts filling kit[k] from kKitLoadOrder[k] in folder (empty: the working directory), and
// reports[k] with what the load met, as soon as it is made; and, when cymbals are named, after
// the drums' files, cymbal_kit[k] and cymbal_reports[k] from kCymbalLoadOrder[k] for each
// file of those cymbals (the others stay empty). None may be touched until wait() returns.
// What the files hold decides the records, not which thread read them.
class kit_load {
public:
    kit_load(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
             const std::filesystem::path& folder = {}, const kit_load_options& options = {});
    kit_load(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
             const std::filesystem::path& folder, std::array<sample, kCymbalKitFiles>& cymbal_kit,
             std::array<sample_file_report, kCymbalKitFiles>& cymbal_reports, const std::vector<drum>& cymbals,
             const kit_load_options& options = {});
    // Leaves the files not yet begun and waits for the ones under way.
    ~kit_load();
    kit_load(const kit_load&) = delete;
    kit_load& operator=(const kit_load&) = delete;

    // Loads files on this thread too until all are done. loaded(k) is called on this thread
    // for k = 0, 1, ... 24 in order, each once its drum file and every one before it are
    // loaded. Rethrows what loading a file threw.
    void wait(const std::function<void(int)>& loaded);

private:
    class state;
    std::unique_ptr<state> state_;
};

// Starts a kit_load and waits for it.
void load_kit_files(std::array<sample, kKitFiles>& kit, std::array<sample_file_report, kKitFiles>& reports,
                    const std::function<void(int)>& loaded, const std::filesystem::path& folder = {});
