// The cores a run may use, from its CPU set rather than the machine's count.
#include "audio/thread_count.h"

#include <algorithm>
#include <sched.h>
#include <thread>

int usable_cores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

int run_threads(int asked) { return asked > 0 ? asked : std::min(usable_cores(), kMostHelpfulThreads); }
