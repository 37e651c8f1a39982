// How many threads a run keeps busy at once: by default as many as help, fewer when asked.
#pragma once

// The cores this process may run on (its CPU set: taskset, a container's limit), at least 1.
int usable_cores();

// Past this many, more threads make a run no faster: the kit's files are parsed on as many,
// and the writer of the file, not the making of its blocks, sets the pace after that (see
// docs/performance.md).
inline constexpr int kMostHelpfulThreads = 6;

// The threads of a run, the main one among them: asked when above 0, otherwise the usable
// cores up to kMostHelpfulThreads.
int run_threads(int asked);
