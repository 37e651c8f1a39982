// Converts sample text to doubles exactly as atof does, through the fast_float library.
#pragma once

#include <fast_float/fast_float.h>

#include <system_error>

struct parsed_value {
    double value;  // 0.0 when the line holds no number
    bool found;    // whether the line starts (after white space) with a number
};

// The line is [begin, end) and need not be NUL-terminated. Leading white space is skipped,
// the longest prefix that strtod accepts is converted and the rest of the line is ignored.
parsed_value parse_value_line(const char* begin, const char* end);

// The decimal number at p: an optional minus, digits with an optional point, an optional
// exponent. Returns the first character after it, or nullptr where strtod must decide: a
// plus sign, hexadecimal (read here as 0 up to its x), infinity and not-a-number spellings,
// or no number at all. fast_float rounds to the nearest double, as strtod does, for any
// number of digits and any exponent.
inline const char* scan_decimal(const char* p, const char* end, double& value)
{
    const char* const digits = p + (p < end && *p == '-');
    if (digits == end || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return nullptr;
    const fast_float::from_chars_result read = fast_float::from_chars(p, end, value);
    if (read.ec != std::errc()) return nullptr;
    return read.ptr;
}
