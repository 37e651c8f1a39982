// atof-compatible parsing. Short decimals take the exact fast path: a mantissa below 2^53
// times or over a power of ten up to 1e22, both exact doubles, rounds once, so the result is
// the correctly rounded value strtod gives. Everything else goes to strtod itself.
#include "audio/value_parser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

parsed_value parse_with_strtod(const char* begin, const char* end)
{
    // strtod stops at a NUL, as atof on the line's text does.
    const std::string text(begin, end);
    char* stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    return {value, stop != text.c_str()};
}

}  // namespace

parsed_value parse_value_line(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && is_space(*p)) ++p;
    if (p == end) return {0.0, false};

    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // Hexadecimal, infinity and not-a-number spellings are left to strtod.
    if (p == end || !(is_digit(*p) || *p == '.') || (*p == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')))
        return parse_with_strtod(begin, end);

    std::uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    for (; p < end && is_digit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p, ++digits, --exponent)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    if (digits == 0) return {0.0, false};  // "." or a lone sign
    if (digits > 19) return parse_with_strtod(begin, end);  // the mantissa may have wrapped

    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (q < end && (*q == '-' || *q == '+')) exponent_negative = *q++ == '-';
        if (q < end && is_digit(*q)) {
            int written = 0;
            for (; q < end && is_digit(*q); ++q)
                if (written < 100000) written = written * 10 + (*q - '0');
            exponent += exponent_negative ? -written : written;
        }
    }

    if (mantissa == 0) return {negative ? -0.0 : 0.0, true};
    if (mantissa > kMaxExactMantissa || exponent < -22 || exponent > 22) return parse_with_strtod(begin, end);
    double value = static_cast<double>(mantissa);
    value = exponent < 0 ? value / kExactPowersOfTen[-exponent] : value * kExactPowersOfTen[exponent];
    return {negative ? -value : value, true};
}
