// The meter of a track: how many slots a measure has and which of them are beats.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// N/4 (N from 1 to 15) or N/8 (N one of 3, 5, 6, 7, 9, 12). A slot is an eighth note, or a
// sixteenth in a styled run, whose grooves are learned on that grid.
struct meter {
    int beats = 4;            // the numerator
    int unit = 4;             // the denominator: 4 or 8
    bool sixteenths = false;  // slots are sixteenth notes

    // 2N in N/4, N in N/8; twice that in sixteenths.
    int slots_per_measure() const { return (unit == 4 ? 2 * beats : beats) * (sixteenths ? 2 : 1); }
    // Slots a quarter note: 2, or 4 in sixteenths.
    int slots_per_quarter() const { return sixteenths ? 4 : 2; }
    // In N/4 the even eighths; in N/8 the starts of the meter's groups of three, with the
    // groups of two first in 5/8 (2+3) and 7/8 (2+2+3). In sixteenths, the beats' first sixteenths.
    bool is_beat(int slot_in_measure) const;
    // "4/4", "7/8".
    std::string label() const;
    bool operator==(const meter&) const = default;
};

inline constexpr meter kFourFour{};

// "N/4" or "N/8" with N in its range, digits only; nothing otherwise.
std::optional<meter> parse_meter(std::string_view text);
