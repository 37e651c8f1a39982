// Opening a sample library named on the command line: a drumkit folder, its drumkit.xml, or
// an .sfz file.
#pragma once

#include <filesystem>

#include "kit_tool/library/sample_library.h"

// Throws kit_error naming the path when it is none of those, cannot be read, or is damaged.
sample_library read_library(const std::filesystem::path& library);
