// Writing a record as an ASCII sample file that drumdice's loader reads back bit for bit.
#pragma once

#include <string>

#include "audio/sample.h"

// Appends the value's line: the shortest text that the loader (a double, then rounded to
// float) turns back into exactly this float. Not-a-number and infinities are written as
// such, and the loader reads them back as such.
void append_value_line(std::string& text, float value);

// The header line, then the values, channels interleaved, every line ended by a line feed.
// Both channels must be equally long.
std::string sample_file_text(const sample& record);
