// atof-compatible parsing: decimals go through fast_float, everything else (a plus sign,
// hexadecimal, infinity and not-a-number spellings, lines without a number) to strtod itself.
#include "audio/value_parser.h"

#include <cstdlib>
#include <string>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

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

    const char* digits = p + (*p == '-');
    if (digits + 1 < end && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return parse_with_strtod(begin, end);
    double value;
    if (scan_decimal(p, end, value) == nullptr) return parse_with_strtod(begin, end);
    return {value, true};
}
