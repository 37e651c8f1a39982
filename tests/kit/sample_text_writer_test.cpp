// Value text that drumdice's loader reads back to the same float, bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/sample_file.h"
#include "audio/value_parser.h"
#include "kit_tool/synth/noise_source.h"
#include "kit_tool/sample_text_writer.h"

namespace {

// Sends floats through their text form and back, then compares the 32-bit patterns.
// append_value_line writes single lines that read_back parses again, while the SampleFileText
// tests write a whole record and, in the last one, feed it to sample_text_reader. Comparing
// patterns instead of floats tells 0.0f from -0.0f, which == takes as equal.
std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float float_from_bits(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// The line must hold at least its line feed, since size() - 1 on an empty string would put the end
// far out of range. The cast rounds the parsed value to float, so the text has to survive that
// second rounding too.
float read_back(const std::string& line)
{
    // The line without its line feed, as the loader hands it over.
    return static_cast<float>(parse_value_line(line.data(), line.data() + line.size() - 1).value);
}

TEST(ValueLine, ReadsBackAsTheSameFloatForTrickyValues)
{
    const struct {
        float value;
        const char* text;  // what is written
    } cases[] = {
        {0.0f, "0\n"},
        {-0.0f, "-0\n"},
        {0.1f, "0.1\n"},
        {-0.25f, "-0.25\n"},
        {1.0f, "1\n"},
        {FLT_MAX, "3.4028235e+38\n"},
        {FLT_MIN, "1.1754944e-38\n"},
        {float_from_bits(1), "1e-45\n"},  // the smallest subnormal
        {0.3333333f, "0.3333333\n"},
        // Read as a double and then rounded to float, the float's own shortest text
        // (7.038531e-26) lands on the neighbouring float; the double's text is exact.
        {float_from_bits(0x15ae43fd), "7.038530691851209e-26\n"},
        {-float_from_bits(0x15ae43fd), "-7.038530691851209e-26\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        append_value_line(line, c.value);
        EXPECT_EQ(line, c.text);
        EXPECT_EQ(bits(read_back(line)), bits(c.value)) << c.text;
    }
}

TEST(ValueLine, ReadsBackAsTheSameFloatForAMillionRandomBitPatterns)
{
    noise_source noise(2024);
    int checked = 0;
    for (int i = 0; i < 1000000; ++i) {
        // Spreads a noise value between -1 and 1 over the 32-bit patterns: 0, for example, becomes
        // 2147483648, or 0x80000000, the pattern of -0.0f.
        const auto pattern = static_cast<std::uint32_t>((noise.next() + 1.0) * 2147483648.0);
        const float value = float_from_bits(pattern);
        if (!std::isfinite(value)) continue;
        std::string line;
        append_value_line(line, value);
        ASSERT_EQ(bits(read_back(line)), bits(value)) << line;
        ++checked;
    }
    // Infinities and NaNs take 1 in 256 patterns, about 3906 of the million, so some 996,000
    // values should get past the filter. The bound catches a pattern source that mostly yields
    // values the loop skips.
    EXPECT_GT(checked, 990000);
}

TEST(ValueLine, WritesInfinityAndNotANumberSoTheLoaderSeesThemAsSuch)
{
    std::string text;
    append_value_line(text, std::numeric_limits<float>::infinity());
    append_value_line(text, -std::numeric_limits<float>::infinity());
    append_value_line(text, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(text, "inf\n-inf\nnan\n");
}

TEST(SampleFileText, IsTheHeaderThenTheValuesInterleavedWithLineFeeds)
{
    sample record;
    record.header = standard_header(2);
    // Two frames a side give four value lines, left before right within a frame, while the
    // header's Samples field counts the frames.
    record.left = {0.5f, -1.0f};
    record.right = {0.25f, 0.0f};
    EXPECT_EQ(sample_file_text(record), "[ASCII 44100Hz, Channels: 2, Samples: 2, Flags: 0]\n0.5\n0.25\n-1\n0\n");
}

TEST(SampleFileText, LoadsBackThroughDrumdicesReaderUnchanged)
{
    sample record;
    record.header = standard_header(3);
    record.left = {0.1f, float_from_bits(0x15ae43fd), -3.5e-7f};
    record.right = {-0.9999999f, 1e-30f, 0.0f};
    const std::string text = sample_file_text(record);

    sample loaded;
    sample_file_report report;
    sample_text_reader reader(loaded, report);
    reader.feed(text.data(), text.size());
    reader.finish();
    EXPECT_EQ(loaded.header, record.header);
    ASSERT_EQ(loaded.left.size(), 3u);
    ASSERT_EQ(loaded.right.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bits(loaded.left[i]), bits(record.left[i]));
        EXPECT_EQ(bits(loaded.right[i]), bits(record.right[i]));
    }
    EXPECT_EQ(report.lines_without_number, 0u);
}

}  // namespace
