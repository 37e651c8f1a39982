// Whole numbers as users type them, read digit by digit.
#include "text/decimal_digits.h"

std::optional<std::uint64_t> decimal_digits(std::string_view text, std::uint64_t most)
{
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > most) return std::nullopt;
    }
    return value;
}
