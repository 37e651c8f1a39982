// The value text. The float's shortest round-trip text is exact when read as a float, but
// the loader reads a double and rounds that to float, and the two roundings can disagree
// (7.038531e-26 is such a float). Where they do, the double's shortest text is written: it
// names exactly the float's value, so nothing is left to round.
#include "kit_tool/sample_text_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "audio/value_parser.h"

namespace {

bool reads_back_as(const char* begin, const char* end, float value)
{
    const float read = static_cast<float>(parse_value_line(begin, end).value);
    return std::memcmp(&read, &value, sizeof value) == 0;
}

}  // namespace

void append_value_line(std::string& text, float value)
{
    char digits[64];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    if (std::isfinite(value) && !reads_back_as(digits, end, value))
        end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value)).ptr;
    text.append(digits, end);
    text.push_back('\n');
}

std::string sample_file_text(const sample& record)
{
    std::string text;
    // Value lines of a kit hit average about 13 characters; 16 leaves room.
    text.reserve(record.header.size() + 1 + record.left.size() * 2 * 16);
    text += record.header;
    text.push_back('\n');
    for (std::size_t i = 0; i < record.left.size(); ++i) {
        append_value_line(text, record.left[i]);
        append_value_line(text, record.right[i]);
    }
    return text;
}
