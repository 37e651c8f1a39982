// Text from files and users, made safe to print: control bytes escaped, long values cut.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// A value quoted in a message is cut to this many bytes: enough for any real path or name,
// short enough that a hostile 1 MB value still gives a one-line message.
inline constexpr std::size_t kPrintableMaxBytes = 240;

// The text with every control byte (below 0x20, and DEL), NUL included, written as \xNN and a
// backslash written as \\, so that a name holding terminal escape sequences cannot retitle the
// window or clear the screen. Well-formed UTF-8 passes unchanged, so UTF-8 names stay readable,
// except the C1 controls (U+0080 to U+009F, such as CSI, 0xc2 0x9b), written byte by byte as
// \xc2\x9b; every byte that is not part of a well-formed UTF-8 character is written as \xNN.
// A text longer than max_bytes is cut there and marked "...[cut, N bytes in all]".
std::string printable(std::string_view text, std::size_t max_bytes = kPrintableMaxBytes);
std::string printable_path(const std::filesystem::path& path, std::size_t max_bytes = kPrintableMaxBytes);

// A path for a message: printable_path() between single quotes.
std::string quoted_path(const std::filesystem::path& path, std::size_t max_bytes = kPrintableMaxBytes);
