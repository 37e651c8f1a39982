// The cymbals' kit files: which a run with cymbals needs, whether the kit has them, and their
// loading on a thread of their own beside the drums'. A run without cymbals touches none of them.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/drum_kit.h"
#include "audio/sample.h"
#include "audio/sample_file.h"

// The files of the cymbals needed that are not in the folder (empty: the working directory),
// in kCymbalLoadOrder's order.
std::vector<std::string> missing_cymbal_files(const std::filesystem::path& folder, const std::vector<drum>& needed);

// Why a kit that lacks them cannot play cymbals: the files, and the command that makes them.
// kit_label is "the kit in 'DIR'" or the like.
std::string missing_cymbals_message(const std::vector<std::string>& missing, const std::string& kit_label,
                                    bool ride);

// Fills kit[k] and reports[k] from kCymbalLoadOrder[k] for the cymbals needed, on a thread of
// its own from construction; the rest stay empty. Nothing may be touched until wait() returns.
class cymbal_kit_load {
public:
    cymbal_kit_load(std::array<sample, kCymbalKitFiles>& kit, std::array<sample_file_report, kCymbalKitFiles>& reports,
                    const std::filesystem::path& folder, const std::vector<drum>& needed);
    // Waits for the files under way.
    ~cymbal_kit_load();
    cymbal_kit_load(const cymbal_kit_load&) = delete;
    cymbal_kit_load& operator=(const cymbal_kit_load&) = delete;

    // Returns once every file needed is loaded; rethrows what loading one threw.
    void wait();

private:
    class state;
    std::unique_ptr<state> state_;
};
