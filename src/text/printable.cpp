// Text from files and users, made safe to print: control bytes escaped, long values cut.
#include "text/printable.h"

#include <algorithm>

namespace {

void escape(unsigned char byte, std::string& out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
}

// The length of the well-formed UTF-8 character that starts text, as RFC 3629 allows them
// (no overlong forms, no surrogates, nothing above U+10FFFF); 0 when it is not one.
std::size_t utf8_length(std::string_view text)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xbf) return 0;
    return length;
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_bytes) {
    const bool cut = text.size() > max_bytes;
    const std::string_view shown = cut ? text.substr(0, max_bytes) : text;
    std::string out;
    out.reserve(shown.size() + 16);
    for (std::size_t i = 0; i < shown.size();) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte < 0x20 || byte == 0x7f) {
            escape(byte, out);
            ++i;
        } else if (byte < 0x80) {
            out += shown[i++];
        } else {
            const std::size_t length = utf8_length(shown.substr(i));
            // A character, but not one of the C1 controls U+0080 to U+009F (0xc2 0x80 to
            // 0xc2 0x9f), which some terminals obey as they do ESC: 0xc2 0x9b opens a sequence.
            const bool c1_control = length == 2 && byte == 0xc2 && static_cast<unsigned char>(shown[i + 1]) < 0xa0;
            if (length > 0 && !c1_control) {
                out.append(shown, i, length);
            } else {
                // A C1 control byte by byte, or a byte that starts no character.
                for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k)
                    escape(static_cast<unsigned char>(shown[i + k]), out);
            }
            i += std::max<std::size_t>(length, 1);
        }
    }
    if (cut) out += "...[cut, " + std::to_string(text.size()) + " bytes in all]";
    return out;
}

std::string printable_path(const std::filesystem::path& path, std::size_t max_bytes) {
    return printable(std::string_view(path.native()), max_bytes);
}

std::string quoted_path(const std::filesystem::path& path, std::size_t max_bytes)
{
    // Appended rather than "'" + ...: g++ 12 warns falsely (-Wrestrict) on a literal put
    // before a temporary string.
    std::string text = "'";
    text += printable_path(path, max_bytes);
    text += '\'';
    return text;
}
