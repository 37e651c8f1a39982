// The command-line option that names each drum, shared by the commands and their messages.
#pragma once

#include <array>
#include <string_view>

#include "audio/drum_kit.h"
#include "kit/kit_import.h"

struct drum_option {
    std::string_view name;
    drum which;
};

// In the order the help lists them, which is also the order the kit loads the drums in.
inline constexpr std::array<drum_option, kDrums> kDrumOptions = {{
    {"--kick", drum::bass},
    {"--snare", drum::snare},
    {"--tom1", drum::tom1},
    {"--tom2", drum::tom2},
    {"--floor", drum::floor_tom},
}};

constexpr std::string_view option_for(drum which)
{
    for (const drum_option& o : kDrumOptions)
        if (o.which == which) return o.name;
    return {};
}
