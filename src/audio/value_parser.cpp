// atof-compatible parsing: the kit's own line shape through SSSE3 (or AVX2),
// POPCNT and BMI1, other decimals through fast_float, everything else (a plus sign,
// hexadecimal, infinity and not-a-number spellings, lines without a number) through strtod
// itself.
#include "audio/value_parser.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
// A line's digits are loaded 16 characters at a time, from 1 past its start at most.
constexpr std::size_t kReadAheadBytes = 32;

// Every power of ten up to 10^22 is an exact double, and so is its negative, beside it. A
// negative line divides its mantissa by a negative power: -(m / 10^k) exactly, as the
// division rounds symmetrically, and -0.0 for a mantissa of zero, as strtod gives.
constexpr int kLargestExactPowerOfTen = 22;
constexpr double kSignedPowersOfTen[kLargestExactPowerOfTen + 1][2] = {
    {1e0, -1e0},   {1e1, -1e1},   {1e2, -1e2},   {1e3, -1e3},   {1e4, -1e4},   {1e5, -1e5},
    {1e6, -1e6},   {1e7, -1e7},   {1e8, -1e8},   {1e9, -1e9},   {1e10, -1e10}, {1e11, -1e11},
    {1e12, -1e12}, {1e13, -1e13}, {1e14, -1e14}, {1e15, -1e15}, {1e16, -1e16}, {1e17, -1e17},
    {1e18, -1e18}, {1e19, -1e19}, {1e20, -1e20}, {1e21, -1e21}, {1e22, -1e22}};

// kGatherDigits.table[n], for n from 1 to 14, gathers a line's lead digit and its n fraction
// digits (the point between them left out) at the top of a register, the bytes below them
// zero, as leading zeros, and the point into byte 0, which no digit reaches; an index of
// -128 makes a zero byte. Row 0, for every other line, gathers the first character into
// bytes 0 and 1, where the point and a digit must be: no line passes it.
constexpr int kMostFractionDigits = 14;
struct digit_gathering {
    alignas(16) signed char table[kMostFractionDigits + 1][16];
    constexpr digit_gathering() : table{}
    {
        for (int n = 0; n <= kMostFractionDigits; ++n)
            for (int i = 0; i < 16; ++i) {
                const int digit = i - (15 - n);  // 0: the lead digit, 1 to n: the fraction's
                table[n][i] = static_cast<signed char>(n == 0 ? (i < 2 ? 0 : -128)
                                                       : i == 0 ? 1
                                                       : digit < 0 ? -128
                                                       : digit == 0 ? 0
                                                                    : digit + 1);
            }
    }
};
constexpr digit_gathering kGatherDigits;

// The digits' test and sums, for the 16 characters a line is read in: the point's byte
// flipped to 0, every gathered byte at most its largest, then pairs of digits, fours and
// eights summed with these weights, the point's byte weighing nothing.
struct lane_constants {
    alignas(16) signed char point_flip[16] = {'.' - '0'};
    alignas(16) signed char largest[16] = {0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    alignas(16) signed char pair_weights[16] = {0, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
    alignas(16) std::int16_t four_weights[8] = {100, 1, 100, 1, 100, 1, 100, 1};
    alignas(16) std::int16_t eight_weights[8] = {10000, 1, 10000, 1, 10000, 1, 10000, 1};
};
constexpr lane_constants kLane;

inline __m128i lane_row(const void* row) { return _mm_load_si128(static_cast<const __m128i*>(row)); }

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

// What a line's sign and length decide: where its digits start, the shuffle that gathers
// them, and the power of ten that divides them. A line long enough for an exponent has its
// last four characters looked at, and one that ends in an exponent, a few in a hundred, takes
// a branch of its own. A line of another length or shape gets the shuffle that fails the test
// of the digits, so that one test decides whether a line is read, and the power 1, so that
// the quotient made of it, never used, reads nothing past the table.
struct line_shape {
    const char* lead;
    const signed char* gather;
    std::size_t scale;
    bool negative;
    // Looked up where it divides: the one-line reader that looked it up with the rest ran at
    // half its speed.
    double power() const { return kSignedPowersOfTen[scale][negative]; }
};
[[gnu::always_inline]] inline line_shape shape_of(const char* begin, const char* line_feed)
{
    const bool negative = *begin == '-';
    const char* const lead = begin + negative;
    const auto length = static_cast<std::size_t>(line_feed - lead);
    std::size_t fraction_digits = length - 2;  // wraps when short
    std::size_t scale = fraction_digits;
    // A small value ends in an exponent, "e-" and two digits, as printf writes it.
    constexpr std::size_t kExponentChars = 4;
    if (length >= 3 + kExponentChars) {
        std::uint32_t tail;
        std::memcpy(&tail, line_feed - kExponentChars, sizeof tail);
        if ((tail & 0xFFFF) == ('e' | '-' << 8)) [[unlikely]] {
            const unsigned tens = ((tail >> 16) & 0xFF) - '0';
            const unsigned ones = (tail >> 24) - '0';
            fraction_digits -= kExponentChars;
            scale = fraction_digits + 10 * tens + ones;
            if (tens > 9 || ones > 9 || scale > kLargestExactPowerOfTen) fraction_digits = 0;
        }
    }
    const std::size_t row = fraction_digits - 1 < kMostFractionDigits ? fraction_digits : 0;
    return {lead, kGatherDigits.table[row], row == 0 ? 0 : scale, negative};
}

// The line [begin, line_feed), or false where it is not of the shape. The digits are read
// with SSSE3's byte shuffle and multiply-adds.
// With at most 15 digits the mantissa is an exact double, and so is the power of ten that
// divides it while that is at most 10^22: their quotient, rounded once, is the double
// nearest the decimal, as strtod's.
[[gnu::target("ssse3,popcnt,bmi")]] inline bool read_fraction_line(const char* begin, const char* line_feed, float& out)
{
    const line_shape shape = shape_of(begin, line_feed);
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.lead));
    const __m128i values = _mm_shuffle_epi8(_mm_sub_epi8(text, _mm_set1_epi8('0')),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(shape.gather)));
    // Shaped, every gathered byte is a digit, at most 9, and byte 0 the point, which its flip makes 0.
    const __m128i checked = _mm_xor_si128(values, lane_row(kLane.point_flip));
    const __m128i largest = lane_row(kLane.largest);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(checked, largest), checked)) != 0xFFFF) [[unlikely]]
        return false;
    // Pairs of digits, then fours, then the two eights; the point's byte weighs nothing.
    const __m128i pairs = _mm_maddubs_epi16(checked, lane_row(kLane.pair_weights));
    const __m128i fours = _mm_madd_epi16(pairs, lane_row(kLane.four_weights));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), lane_row(kLane.eight_weights));
    const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
    const auto mantissa = static_cast<std::int64_t>((both & 0xFFFFFFFF) * 100000000 + (both >> 32));
    out = static_cast<float>(static_cast<double>(mantissa) / shape.power());
    return true;
}

// Where the line feeds of [chunk, chunk + blocks * kBlockBytes) are, as offsets from chunk,
// into feeds; returns how many. Eight offsets are written for every block whether it has
// them or not (the extra ones are overwritten, or lie past the count), so that the branch
// on a block's count is taken only for blocks of more than eight lines.
[[gnu::target("ssse3,popcnt,bmi")]] std::size_t index_line_feeds(const char* chunk, std::size_t blocks, std::uint16_t* feeds)
{
    std::size_t count = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint64_t marks = line_feeds_in_block(chunk + b * kBlockBytes);
        const auto base = static_cast<std::uint16_t>(b * kBlockBytes);
        const auto in_block = static_cast<std::size_t>(std::popcount(marks));
        std::uint16_t* out = feeds + count;
        for (int k = 0; k < 8; ++k) {
            out[k] = static_cast<std::uint16_t>(base + std::countr_zero(marks));
            marks &= marks - 1;
        }
        if (in_block > 8) [[unlikely]]
            for (std::size_t k = 8; k < in_block; ++k) {
                out[k] = static_cast<std::uint16_t>(base + std::countr_zero(marks));
                marks &= marks - 1;
            }
        count += in_block;
    }
    return count;
}

// Line feeds are indexed a chunk at a time, and then its lines are read in a loop whose
// length is known: a loop that found each line's end as it went would mispredict its exit
// at the end of every block, and the processor could not work on the lines ahead. A call
// starts with a chunk of one block, and doubles it while the lines keep their shape, so that
// a file of other lines, each of which ends a call, costs no more indexing than it reads.
constexpr std::size_t kChunkBlocks = 16;

// Compiled into each of the loops below, with the instructions each may use.
[[gnu::always_inline]] inline std::size_t scan_lines(const char*& p, const char* end, float* out, std::size_t room)
{
    // One offset a character, and the eight written past the last block's.
    std::uint16_t feeds[kChunkBlocks * kBlockBytes + 8];
    std::size_t count = 0;
    const char* line = p;
    for (std::size_t chunk_blocks = 1;; chunk_blocks = std::min(2 * chunk_blocks, kChunkBlocks)) {
        const auto left = static_cast<std::size_t>(end - line);
        const std::size_t blocks =
            std::min({chunk_blocks, left < kReadAheadBytes ? 0 : (left - kReadAheadBytes) / kBlockBytes,
                      (room - count) / kBlockBytes});
        if (blocks == 0) break;
        const std::size_t lines = index_line_feeds(line, blocks, feeds);
        if (lines == 0) break;  // a line longer than the chunk is not of the shape
        const char* const chunk = line;
        for (std::size_t i = 0; i < lines; ++i) {
            const char* const line_feed = chunk + feeds[i];
            if (!read_fraction_line(line, line_feed, out[count])) {
                p = line;
                return count;
            }
            ++count;
            line = line_feed + 1;
        }
    }
    p = line;
    return count;
}

// SSSE3, POPCNT and BMI1: most x86-64 processors since 2013 (not the low-power Celeron and
// Pentium models, which read every line through fast_float).
[[gnu::target("ssse3,popcnt,bmi"), gnu::flatten]] std::size_t scan_lines_ssse3(const char*& p, const char* end,
                                                                              float* out, std::size_t room)
{
    return scan_lines(p, end, out, room);
}

// The same with AVX2's encoding, whose three operands spare the register copies that
// SSSE3's two-operand forms need.
[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] std::size_t scan_lines_avx2(const char*& p, const char* end,
                                                                            float* out, std::size_t room)
{
    return scan_lines(p, end, out, room);
}

}  // namespace
#endif

line_reader best_line_reader()
{
#if defined(__x86_64__)
    // Older processors read every line the slow way.
    if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
        return __builtin_cpu_supports("avx2") ? line_reader::avx2 : line_reader::ssse3;
#endif
    return line_reader::none;
}

std::size_t scan_fraction_lines(const char*& p, const char* end, float* out, std::size_t room, line_reader reader)
{
#if defined(__x86_64__)
    if (reader == line_reader::avx2) return scan_lines_avx2(p, end, out, room);
    if (reader == line_reader::ssse3) return scan_lines_ssse3(p, end, out, room);
#endif
    // Elsewhere scan_decimal reads every line.
    (void)p;
    (void)end;
    (void)out;
    (void)room;
    (void)reader;
    return 0;
}

std::size_t scan_fraction_lines(const char*& p, const char* end, float* out, std::size_t room)
{
    static const line_reader best = best_line_reader();
    return scan_fraction_lines(p, end, out, room, best);
}
