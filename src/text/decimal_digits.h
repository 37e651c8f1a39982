// Whole numbers as users type them: decimal digits only, no sign, blank, base prefix or exponent.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of text when it is one or more decimal digits and at most most (which stays below
// 10^18); leading zeros change nothing, so 010 is ten, never an octal eight. Reading stops as
// soon as the value passes most, so no length of digits can overflow it.
std::optional<std::uint64_t> decimal_digits(std::string_view text, std::uint64_t most);
