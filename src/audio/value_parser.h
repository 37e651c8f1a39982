// Converts sample text to doubles exactly as atof does: the kit's own lines through SSSE3 or
// wider vectors, other decimals through the fast_float library.
#pragma once

#include <fast_float/fast_float.h>

#include <cstddef>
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

// Reads the lines at p that have the shape kit files are made of: an optional minus, one
// digit, a point, 1 to 14 digits, for a small value "e-" and two digits, and a line feed (no
// carriage return). Their values, rounded as strtod rounds and then to float, go to out; p
// moves past them. Stops at the first line of another shape (scan_decimal reads those), where
// fewer than 96 characters are left before end, or where room is less than
// kFractionLinesAtOnce. Returns how many were read: none on a processor without SSSE3's byte
// shuffle, POPCNT and BMI1, where scan_decimal reads every line. The room past the values
// read may be written over.
inline constexpr std::size_t kFractionLinesAtOnce = 64;
std::size_t scan_fraction_lines(const char*& p, const char* end, float* out, std::size_t room);

// The instructions the line reader above may use: SSSE3 with POPCNT and BMI1, or AVX2 with
// them, whose encoding is shorter. It uses the best the processor has; the tests read with each.
enum class line_reader { none, ssse3, avx2 };
line_reader best_line_reader();
std::size_t scan_fraction_lines(const char*& p, const char* end, float* out, std::size_t room, line_reader reader);
