// Text from files and users, made safe to print: control bytes escaped, long values cut.
#include "text/printable.h"

std::string printable(std::string_view text, std::size_t max_bytes) {
    const bool cut = text.size() > max_bytes;
    const std::string_view shown = cut ? text.substr(0, max_bytes) : text;
    std::string out;
    out.reserve(shown.size() + 16);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += c;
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
