// Converts one line of sample text to a double exactly as atof does, several times faster.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// 10^0 to 10^15, the powers a mantissa of up to 16 digits is built with.
inline constexpr std::uint64_t kIntegerPowersOfTen[] = {1,
                                                        10,
                                                        100,
                                                        1000,
                                                        10000,
                                                        100000,
                                                        1000000,
                                                        10000000,
                                                        100000000,
                                                        1000000000,
                                                        10000000000,
                                                        100000000000,
                                                        1000000000000,
                                                        10000000000000,
                                                        100000000000000,
                                                        1000000000000000};

// How many of the eight characters of a word (first character in the lowest byte) are
// digits before the first that is not. A byte is a digit when neither subtracting '0'
// (0x30) nor adding 0x46 (which takes '9' to 0x7F) sets its top bit. Bytes after the first
// non-digit may be disturbed by its borrow or carry, but that one's own top bit is always
// set, since the digits before it neither borrow nor carry.
inline int leading_digits(std::uint64_t word)
{
    const std::uint64_t not_digits =
        ((word - 0x3030303030303030) | (word + 0x4646464646464646)) & 0x8080808080808080;
    return not_digits == 0 ? 8 : std::countr_zero(not_digits) / 8;
}

// The number that a word of eight digit characters spells, 0 to 99 999 999.
inline std::uint64_t eight_digits_value(std::uint64_t word)
{
    word -= 0x3030303030303030;
    // Each byte becomes ten times itself plus the next: the even bytes hold the four
    // two-digit pairs (no byte exceeds 99, so nothing carries).
    word = word * 10 + (word >> 8);
    // Pairs 1 and 3 (bytes 0 and 4) times 10^6 and 10^2, pairs 2 and 4 (bytes 2 and 6) times
    // 10^4 and 1, all summed into the upper half.
    constexpr std::uint64_t kPairs = 0x000000FF000000FF;
    constexpr std::uint64_t kScaleOneThree = 100 + (std::uint64_t{1000000} << 32);
    constexpr std::uint64_t kScaleTwoFour = 1 + (std::uint64_t{10000} << 32);
    return ((word & kPairs) * kScaleOneThree + ((word >> 16) & kPairs) * kScaleTwoFour) >> 32;
}

// The number spelled by the n digits (0 to 7) that open a word: they are moved to its top
// with '0's below them, which spell the same number.
inline std::uint64_t leading_digits_value(std::uint64_t word, int n)
{
    const std::uint64_t moved = n == 0 ? 0 : word << (64 - 8 * n);
    return eight_digits_value(moved | (0x3030303030303030 >> (8 * n)));
}

// Appends the digits at p to the mantissa and returns the first character after them. Where
// eight characters can be read they are taken a word at a time: a word of eight digits
// whole, and the n digits that open a shorter run by leading_digits_value. A kit value's fraction has some seven to eleven
// digits, so this takes it in two steps without a loop over its length. Past 19 digits the
// mantissa may wrap, and the caller then does not use it.
inline const char* take_digits(const char* p, const char* end, std::uint64_t& mantissa)
{
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const int n = leading_digits(word);
            if (n < 8) {
                mantissa = mantissa * kIntegerPowersOfTen[n] + leading_digits_value(word, n);
                return p + n;
            }
            mantissa = mantissa * 100000000 + eight_digits_value(word);
            p += 8;
        }
    }
    for (; p < end && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

}  // namespace value_parser_detail

// A mantissa below 2^53 times or over a power of ten up to 1e22 (both exact doubles) rounds
// once, so the result is the correctly rounded value strtod gives.
inline decimal_scan scan_decimal(const char* p, const char* end)
{
    using namespace value_parser_detail;
    std::uint64_t mantissa = 0;
    const char* const first = p;
    // The integer part is mostly a single digit: one at a time is quicker there.
    for (; p < end && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    std::ptrdiff_t digits = p - first;
    std::int64_t exponent = 0;
    if (p < end && *p == '.') {
        const char* const fraction = p + 1;
        p = take_digits(fraction, end, mantissa);
        digits += p - fraction;
        exponent = -(p - fraction);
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

// An optional sign, then the unsigned decimal at p, the sign applied. Not exact where no digit
// or point follows the sign (infinity and not-a-number spellings among them).
inline decimal_scan scan_signed_decimal(const char* p, const char* end)
{
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p == end || !(value_parser_detail::is_digit(*p) || *p == '.')) return {p, 0.0, false};
    decimal_scan scan = scan_decimal(p, end);
    if (negative) scan.value = -scan.value;
    return scan;
}

// The line a kit file is made of: an optional minus, one digit, a point, up to 15 more
// digits and the line end ("\n" or "\r\n"), read as two words without a loop; p must have
// 24 readable bytes. Returns the start of the next line, or nullptr for a line of another
// shape (a plus sign, an exponent, more digits), which scan_signed_decimal then reads. The
// value is the same: a mantissa of at most 2^53 over an exact power of ten rounds once.
inline const char* scan_kit_line(const char* p, double& value)
{
    using namespace value_parser_detail;
    const bool negative = *p == '-';
    p += negative;
    if (!is_digit(p[0]) || p[1] != '.') return nullptr;
    std::uint64_t first, second;
    std::memcpy(&first, p + 2, 8);
    std::memcpy(&second, p + 10, 8);
    std::uint64_t fraction;
    int digits = leading_digits(first);
    if (digits < 8) {
        fraction = leading_digits_value(first, digits);
    } else {
        const int more = leading_digits(second);
        if (more == 8) return nullptr;
        fraction = eight_digits_value(first) * kIntegerPowersOfTen[more] + leading_digits_value(second, more);
        digits += more;
    }
    const char* q = p + 2 + digits;
    q += *q == '\r';
    if (*q != '\n') return nullptr;
    const std::uint64_t mantissa = static_cast<std::uint64_t>(p[0] - '0') * kIntegerPowersOfTen[digits] + fraction;
    if (mantissa > (std::uint64_t{1} << 53)) return nullptr;
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[digits];
    value = negative ? -magnitude : magnitude;
    return q + 1;
}
