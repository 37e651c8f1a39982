// atof-compatible parsing: short decimals take the exact fast path, everything else (hex,
// infinity and not-a-number spellings, long or far-out decimals) goes to strtod itself.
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

    // Hexadecimal reads as 0 up to its x here; strtod knows better.
    const char* digits = p + (*p == '-' || *p == '+');
    if (digits + 1 < end && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return parse_with_strtod(begin, end);

    const decimal_scan scan = scan_signed_decimal(p, end);
    if (!scan.exact) return parse_with_strtod(begin, end);
    return {scan.value, true};
}
