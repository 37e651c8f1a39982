// One row rendered as its single run, in a process of its own, in a folder of its own inside the batch's.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

#include "batch/manifest.h"
#include "batch/run_index.h"

// The prefix of a row's working folder in the batch's folder.
inline constexpr const char* kRowFolderPrefix = ".drumdice-batch-";

class row_process {
public:
    row_process() = default;
    ~row_process();
    row_process(const row_process&) = delete;
    row_process& operator=(const row_process&) = delete;

    // Starts program (drumdice itself) with the row's arguments in a new folder inside out, the
    // row's answers on its standard input, its standard output discarded and its messages kept;
    // the run takes at most threads threads unless the row's options say how many. The empty
    // text, or what failed.
    std::string start(const std::string& program, const manifest_row& row, const std::filesystem::path& out,
                      int threads);
    pid_t pid() const { return pid_; }
    const manifest_row& row() const { return *row_; }

    // After the process ended with status (as waitpid gives it): checks the row's files, puts
    // them in place in the batch's folder and describes them in entry; the empty text, or why the
    // row failed, with what the run said. Either way the working folder is gone after it.
    std::string finish(int status, index_entry& entry);
    // Ends the process if it runs (SIGTERM, then waits for it) and removes the working folder.
    void abandon();

private:
    void remove_folder();

    const manifest_row* row_ = nullptr;
    std::filesystem::path out_;
    std::filesystem::path folder_;
    int folder_lock_ = -1;  // held while the folder is in use; a free lock marks an abandoned one
    pid_t pid_ = -1;
};

// Removes the working folders in out whose batch has ended, however it ended.
void remove_abandoned_row_folders(const std::filesystem::path& out);
