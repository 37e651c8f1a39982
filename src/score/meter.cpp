// Meters: parsing "N/D" and the beats of a measure.
#include "score/meter.h"

#include "text/decimal_digits.h"

namespace {

// Meters are read from text and their slots sorted into beats and the rest. Parsing accepts only
// listed numerators and leaves sixteenths false; is_beat counts slots from 0 within one measure.
bool eighths_allowed(int n) { return n == 3 || n == 5 || n == 6 || n == 7 || n == 9 || n == 12; }

}  // namespace

bool meter::is_beat(int slot_in_measure) const
{
    // Halving maps sixteenths onto the eighths the rules below use: in 4/4, slot 4 becomes 2, a
    // beat.
    if (sixteenths) {
        if (slot_in_measure % 2 != 0) return false;
        slot_in_measure /= 2;
    }
    if (unit == 4) return slot_in_measure % 2 == 0;
    // 5/8 and 7/8 are counted in twos before the closing three: 2+3 and 2+2+3.
    if (beats == 5 || beats == 7) {
        // 7/8 gives two twos, so beats fall on 0, 2 and 4.
        const int twos = (beats - 3) / 2;
        return slot_in_measure < 2 * twos ? slot_in_measure % 2 == 0 : slot_in_measure == 2 * twos;
    }
    return slot_in_measure % 3 == 0;
}

std::string meter::label() const { return std::to_string(beats) + "/" + std::to_string(unit); }

std::optional<meter> parse_meter(std::string_view text)
{
    const std::size_t slash = text.find('/');
    // The numerator must be one or two characters long.
    if (slash == std::string_view::npos || slash == 0 || slash > 2) return std::nullopt;
    const std::optional<std::uint64_t> digits = decimal_digits(text.substr(0, slash), 99);
    if (!digits) return std::nullopt;
    const int n = static_cast<int>(*digits);
    const std::string_view unit = text.substr(slash + 1);
    if (unit == "4" && n >= 1 && n <= 15) return meter{n, 4};
    if (unit == "8" && eighths_allowed(n)) return meter{n, 8};
    return std::nullopt;
}
