// atof-compatible parsing: the kit's own line shape through SSSE3, other decimals through
// fast_float, everything else (a plus sign, hexadecimal, infinity and not-a-number
// spellings, lines without a number) through strtod itself.
#include "audio/value_parser.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
namespace {

// Line feeds are found 64 characters at a time, and then each line is read on its own: the
// lines' lengths vary, and a loop that found each line's end before it could start the next
// would wait on that search every line.
constexpr std::size_t kBlockBytes = 64;
static_assert(kFractionLinesAtOnce >= kBlockBytes, "a block holds up to one line a character");
// A line's fraction digits are loaded 16 characters at a time, from 3 past its start at most.
constexpr std::size_t kReadAheadBytes = 32;

constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t kIntegerPowersOfTen[16] = {1,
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

// kAlignDigits.table[n] moves a line's n fraction digits to the top of a register and zeroes
// the bytes below them, as leading zeros; an index of -128 makes a zero byte.
struct digit_alignments {
    alignas(16) signed char table[16][16];
    constexpr digit_alignments() : table{}
    {
        for (int n = 0; n < 16; ++n)
            for (int i = 0; i < 16; ++i) table[n][i] = static_cast<signed char>(i >= 16 - n ? i - (16 - n) : -128);
    }
};
constexpr digit_alignments kAlignDigits;

// The value with the sign bit set when negative: half the kit's lines are, in no order a
// branch could foresee.
inline double with_sign(double magnitude, bool negative)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | (std::uint64_t{negative} << 63));
}

// Bit i set where block[i] is a line feed.
inline std::uint64_t line_feeds_in_block(const char* block)
{
    const __m128i feed = _mm_set1_epi8('\n');
    std::uint64_t marks = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
        marks |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed))))
                 << (16 * k);
    }
    return marks;
}

// The line [begin, line_feed), or false where it is not of the shape. The digits are read
// with SSSE3's byte shuffle and multiply-adds, every test is made and the one branch taken
// at the end, so that lines of varying lengths cost no mispredicted branches. With at most
// 16 digits and a mantissa of at most 2^53, the mantissa and the power of ten are exact
// doubles: their quotient, rounded once, is the double nearest the decimal, as strtod's.
[[gnu::target("ssse3")]] inline bool read_fraction_line(const char* begin, const char* line_feed, float& out)
{
    const bool negative = *begin == '-';
    const char* const lead = begin + negative;
    const auto digits = static_cast<std::size_t>(line_feed - lead) - 2;  // wraps when the line is short
    const unsigned lead_digit = static_cast<unsigned>(static_cast<unsigned char>(lead[0])) - '0';
    const std::size_t kept_digits = digits - 1 < 15 ? digits : 1;
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lead + 2));
    const __m128i values =
        _mm_shuffle_epi8(_mm_sub_epi8(text, _mm_set1_epi8('0')),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(kAlignDigits.table[kept_digits])));
    const __m128i nine = _mm_set1_epi8(9);
    const bool all_digits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(values, nine), nine)) == 0xFFFF;
    // Pairs of digits, then fours, then the two eights.
    const __m128i pairs =
        _mm_maddubs_epi16(values, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
    const std::uint64_t mantissa =
        lead_digit * kIntegerPowersOfTen[kept_digits] + (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
    const bool shaped = (digits - 1 < 15) & (lead_digit <= 9) & (lead[1] == '.') & all_digits &
                        (mantissa <= (std::uint64_t{1} << 53));
    if (!shaped) [[unlikely]]
        return false;
    out = static_cast<float>(with_sign(static_cast<double>(mantissa) / kPowersOfTen[kept_digits], negative));
    return true;
}

// Flattened, so that the line reader is compiled into the loop, for SSSE3.
[[gnu::target("ssse3"), gnu::flatten]] std::size_t scan_lines(const char*& p, const char* end, float* out,
                                                              std::size_t room)
{
    std::size_t count = 0;
    const char* line = p;
    while (end - line >= static_cast<std::ptrdiff_t>(kBlockBytes + kReadAheadBytes) && room - count >= kFractionLinesAtOnce) {
        std::uint64_t marks = line_feeds_in_block(line);
        if (marks == 0) break;  // a line longer than the block is not of the shape
        const char* const block = line;
        while (marks != 0) {
            const char* const line_feed = block + std::countr_zero(marks);
            if (!read_fraction_line(line, line_feed, out[count])) {
                p = line;
                return count;
            }
            ++count;
            line = line_feed + 1;
            marks &= marks - 1;
        }
    }
    p = line;
    return count;
}

}  // namespace
#endif

std::size_t scan_fraction_lines(const char*& p, const char* end, float* out, std::size_t room)
{
#if defined(__x86_64__)
    static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
    if (has_ssse3) return scan_lines(p, end, out, room);
#endif
    // Elsewhere scan_decimal reads every line.
    (void)p;
    (void)end;
    (void)out;
    (void)room;
    return 0;
}
