// Plain-words descriptions of what is wrong with a loaded kit file, for drumdice and the kit check.
#pragma once

#include <string>
#include <vector>

#include "audio/sample.h"
#include "audio/sample_file.h"

// The longest hit that always fits in a track's 5-second tail.
inline constexpr std::size_t kMaxKitFrames = 220500;

// One short phrase per problem, e.g. "holds an odd number of values (3)"; empty when the
// file is clean.
std::vector<std::string> sample_file_problems(const sample_file_report& report, const sample& record);

// A hit's length in seconds for a message: two decimals, or as many more as it takes for a
// length past the 5-second bound to read as more than 5 ("5.00002", not "5.00").
std::string kit_seconds(double seconds);
