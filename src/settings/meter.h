// The meter of a track: how many eighth-note slots a measure has and which of them are beats.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// N/4 (N from 1 to 15) or N/8 (N one of 3, 5, 6, 7, 9, 12). A slot is always an eighth note.
struct meter {
    int beats = 4;  // the numerator
    int unit = 4;   // the denominator: 4 or 8

    // 2N in N/4, N in N/8.
    int slots_per_measure() const { return unit == 4 ? 2 * beats : beats; }
    // In N/4 the even slots; in N/8 the starts of the meter's groups of three, with the
    // groups of two first in 5/8 (2+3) and 7/8 (2+2+3).
    bool is_beat(int slot_in_measure) const;
    // "4/4", "7/8".
    std::string label() const;
    bool operator==(const meter&) const = default;
};

inline constexpr meter kFourFour{};

// "N/4" or "N/8" with N in its range, digits only; nothing otherwise.
std::optional<meter> parse_meter(std::string_view text);
