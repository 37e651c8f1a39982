// Size checks for the dialogue, in 64 bits so that no answer can overflow them.
#include "settings/run_limits.h"

#include <algorithm>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/drum_kit.h"
#include "audio/track_timing.h"

std::uint64_t machine_memory_bytes()
{
    std::uint64_t bytes = UINT64_MAX;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0)
        bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
    std::ifstream cgroup("/sys/fs/cgroup/memory.max");
    std::uint64_t cgroup_bytes = 0;
    if (cgroup >> cgroup_bytes && cgroup_bytes > 0) bytes = std::min(bytes, cgroup_bytes);
    return bytes;
}

std::uint64_t kit_bytes_estimate()
{
    std::uint64_t total = 0;
    for (const kit_entry& entry : kKitLoadOrder) {
        struct stat info {};
        if (stat(entry.file_name, &info) == 0 && S_ISREG(info.st_mode))
            total += 2 * static_cast<std::uint64_t>(info.st_size);
    }
    return total;
}

std::string track_size_problem(int bpm, std::int64_t measures, std::int64_t phrase_reps,
                               std::int64_t complete_reps, const run_limits& limits)
{
    // Each factor is at most 2^31, so every partial product checked here fits in 64 bits.
    std::int64_t slots = (phrase_reps + 1) * measures;
    if (slots <= INT32_MAX) slots *= complete_reps;
    if (slots <= INT32_MAX) slots *= 8;
    if (slots > INT32_MAX)
        return "that answer makes the drum line longer than 2147483647 eighth notes; type a smaller number.";

    const double frames = exact_track_frames(bpm, slots / 2);
    if (frames > static_cast<double>(kMaxWavFrames))
        return "that answer makes the track longer than a WAV file can hold (about 3 hours 22 minutes); "
               "type a smaller number.";

    const std::uint64_t needed = kBytesPerFrame * static_cast<std::uint64_t>(frames) + limits.kit_bytes +
                                 5 * static_cast<std::uint64_t>(slots);
    if (needed > limits.memory_bytes) {
        const std::uint64_t mib = 1024 * 1024;
        return "that answer makes a track that needs about " + std::to_string(needed / mib) +
               " MiB of memory, more than the " + std::to_string(limits.memory_bytes / mib) +
               " MiB this machine has; type a smaller number.";
    }
    return {};
}
