// The section kinds' table. Arranging practice: a chorus is busier and opens the hat, a bridge
// or a solo moves to the ride, a breakdown strips down, a new section opens on a crash after a
// fill that is bigger the bigger the change.
#include "score/section_kinds.h"

#include <array>

namespace {

using enum section_time;

// name, kick, toms, snare, hats, time, crash, fill into, returns, busier, count-in, last
constexpr std::array kKinds{
    section_kind{"count-in", 0, 0, 0, 0, style, false, 0, false, false, true, false},
    section_kind{"intro", -10, -20, -10, -10, style, true, 0, true, false, false, false},
    section_kind{"verse", 0, 0, 0, 0, style, false, 0, true, false, false, false},
    section_kind{"prechorus", 10, 0, 5, 10, style, false, 10, true, false, false, false},
    section_kind{"chorus", 15, 10, 10, 15, open_hat, true, 30, true, true, false, false},
    section_kind{"bridge", 0, 15, 0, 0, ride, true, 20, false, false, false, false},
    section_kind{"breakdown", -30, -30, -30, -20, style, false, -20, true, false, false, false},
    section_kind{"solo", 5, 0, 0, 0, ride, true, 20, false, false, false, false},
    section_kind{"outro", -5, 0, -5, 0, style, true, 10, true, false, false, false},
    section_kind{"ending", 10, 10, 10, 10, open_hat, true, 20, false, true, false, true},
};

}  // namespace

std::span<const section_kind> section_kinds() { return kKinds; }

const section_kind* find_section_kind(std::string_view name)
{
    for (const section_kind& kind : kKinds)
        if (name == kind.name) return &kind;
    return nullptr;
}
