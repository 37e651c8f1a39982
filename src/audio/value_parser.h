// Converts one line of sample text to a double exactly as atof does, several times faster.
#pragma once

struct parsed_value {
    double value;  // 0.0 when the line holds no number
    bool found;    // whether the line starts (after white space) with a number
};

// The line is [begin, end) and need not be NUL-terminated. Leading white space is skipped,
// the longest prefix that strtod accepts is converted and the rest of the line is ignored.
parsed_value parse_value_line(const char* begin, const char* end);
