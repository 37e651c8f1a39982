// Converts one line of sample text to a double exactly as atof does, several times faster.
#pragma once

#include <cstdint>

struct parsed_value {
    double value;  // 0.0 when the line holds no number
    bool found;    // whether the line starts (after white space) with a number
};

// The line is [begin, end) and need not be NUL-terminated. Leading white space is skipped,
// the longest prefix that strtod accepts is converted and the rest of the line is ignored.
parsed_value parse_value_line(const char* begin, const char* end);

// The unsigned decimal at p (digits, point, digits, exponent), where its value is exact.
struct decimal_scan {
    const char* stop;  // the first character after the number
    double value;
    bool exact;        // false: the text needs strtod (no digits, too many, or a far exponent)
};

namespace value_parser_detail {

inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace value_parser_detail

// A mantissa below 2^53 times or over a power of ten up to 1e22 (both exact doubles) rounds
// once, so the result is the correctly rounded value strtod gives.
inline decimal_scan scan_decimal(const char* p, const char* end)
{
    using namespace value_parser_detail;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    for (; p < end && is_digit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p, ++digits, --exponent)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    if (digits == 0 || digits > 19) return {p, 0.0, false};  // 20 digits may wrap the mantissa

    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negative = false;
        if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
        if (q < end && is_digit(*q)) {
            int written = 0;
            for (; q < end && is_digit(*q); ++q)
                if (written < 100000) written = written * 10 + (*q - '0');
            exponent += negative ? -written : written;
            p = q;
        }
    }
    if (mantissa == 0) return {p, 0.0, true};
    if (mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return {p, 0.0, false};
    const double m = static_cast<double>(mantissa);
    return {p, exponent < 0 ? m / kExactPowersOfTen[-exponent] : m * kExactPowersOfTen[exponent], true};
}
