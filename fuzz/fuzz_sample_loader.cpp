// Fuzzes the kit file reader: any bytes as a kit file give one record whether they arrive whole,
// in two pieces, in small pieces or from a file, and every value line reads exactly as atof reads it.
//
// Input: byte 0 picks the point of the two-piece split, byte 1 the size of the small pieces and,
// when it is 0xF0 or above, a load from a real file too (rarely, since each load maps a
// megabyte of buffer afresh under the sanitizers); the rest is the file.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sample.h"
#include "audio/sample_file.h"
#include "audio/value_parser.h"
#include "fuzz_check.h"
#include "memory_file.h"

namespace {

// The file's lines, worked out the plain way: a line ends at a line feed, a carriage return
// right before the line feed is not part of it, and the empty rest after a final line feed
// is no line.
std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t line_feed = text.find('\n', start);
        if (line_feed == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, line_feed - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = line_feed + 1;
    }
    return lines;
}

bool same_bits(const channel& a, const channel& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void require_same(const sample& a, const sample_file_report& ra, const sample& b, const sample_file_report& rb)
{
    FUZZ_REQUIRE(a.header == b.header);
    FUZZ_REQUIRE(same_bits(a.left, b.left));
    FUZZ_REQUIRE(same_bits(a.right, b.right));
    FUZZ_REQUIRE(ra.value_lines == rb.value_lines);
    FUZZ_REQUIRE(ra.lines_without_number == rb.lines_without_number);
    FUZZ_REQUIRE(ra.values_out_of_range == rb.values_out_of_range);
    FUZZ_REQUIRE(ra.first_out_of_range_line == rb.first_out_of_range_line);
    FUZZ_REQUIRE(ra.values_not_a_number == rb.values_not_a_number);
    FUZZ_REQUIRE(ra.first_not_a_number_line == rb.first_not_a_number_line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::size_t text_size = size - 2;
    const char* const text = reinterpret_cast<const char*>(data + 2);
    const std::size_t split = text_size * data[0] / 255;
    const std::size_t piece = 1 + data[1] % 16;

    sample whole;
    sample_file_report whole_report;
    {
        sample_text_reader reader(whole, whole_report);
        reader.feed(text, text_size);
        reader.finish();
    }

    sample halves;
    sample_file_report halves_report;
    {
        sample_text_reader reader(halves, halves_report);
        reader.feed(text, split);
        reader.feed(text + split, text_size - split);
        reader.finish();
    }
    require_same(whole, whole_report, halves, halves_report);

    sample pieces;
    sample_file_report pieces_report;
    {
        sample_text_reader reader(pieces, pieces_report);
        for (std::size_t at = 0; at < text_size; at += piece)
            reader.feed(text + at, std::min(piece, text_size - at));
        reader.finish();
    }
    require_same(whole, whole_report, pieces, pieces_report);

    if (data[1] >= 0xF0) {
        const memory_file file(text, text_size);
        sample loaded;
        const sample_file_report loaded_report = load_sample(loaded, file.path().c_str());
        FUZZ_REQUIRE(loaded_report.opened);
        FUZZ_REQUIRE(loaded_report.read_error == 0);
        require_same(whole, whole_report, loaded, loaded_report);
    }

    // Line by line against strtod, which atof is.
    const std::vector<std::string> lines = lines_of(std::string_view(text, text_size));
    FUZZ_REQUIRE(whole.header == (lines.empty() ? std::string() : lines[0]));
    const std::size_t value_lines = lines.empty() ? 0 : lines.size() - 1;
    FUZZ_REQUIRE(whole_report.value_lines == value_lines);
    FUZZ_REQUIRE(whole.left.size() == (value_lines + 1) / 2);
    FUZZ_REQUIRE(whole.right.size() == value_lines / 2);

    std::uint64_t without_number = 0;
    std::uint64_t out_of_range = 0;
    std::uint64_t not_a_number = 0;
    for (std::size_t i = 0; i < value_lines; ++i) {
        const std::string& line = lines[i + 1];
        char* stop = nullptr;
        const double expected = std::strtod(line.c_str(), &stop);
        const bool expected_found = stop != line.c_str();

        const parsed_value parsed = parse_value_line(line.data(), line.data() + line.size());
        FUZZ_REQUIRE(parsed.found == expected_found);
        FUZZ_REQUIRE(std::bit_cast<std::uint64_t>(parsed.value) == std::bit_cast<std::uint64_t>(expected));

        // Past the bound a value is kept at it, and one that is not a number reads as 0.0.
        float kept = static_cast<float>(expected);
        if (std::isnan(kept)) {
            kept = 0.0f;
            ++not_a_number;
        } else if (std::fabs(kept) > kMaxKitValue) {
            kept = std::copysign(kMaxKitValue, kept);
            ++out_of_range;
        }
        const float stored = (i % 2 == 0 ? whole.left : whole.right)[i / 2];
        FUZZ_REQUIRE(std::bit_cast<std::uint32_t>(stored) == std::bit_cast<std::uint32_t>(kept));
        if (!expected_found) ++without_number;
    }
    FUZZ_REQUIRE(whole_report.lines_without_number == without_number);
    FUZZ_REQUIRE(whole_report.values_out_of_range == out_of_range);
    FUZZ_REQUIRE(whole_report.values_not_a_number == not_a_number);
    return 0;
}
