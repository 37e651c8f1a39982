// The command-line option that names each drum and cymbal, shared by the commands and their
// messages.
#pragma once

#include <array>
#include <string_view>

#include "score/drum_kit.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/kit_import.h"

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

// The cymbals, which a kit may have or not.
inline constexpr std::array<drum_option, kKitVoices - kDrums> kCymbalOptions = {{
    {"--hihat-closed", drum::hihat_closed},
    {"--hihat-open", drum::hihat_open},
    {"--crash", drum::crash},
    {"--ride", drum::ride},
    {"--hihat-pedal", drum::hihat_pedal},
}};

// Both lists, drums first.
inline constexpr std::array<drum_option, kKitVoices> kVoiceOptions = [] {
    std::array<drum_option, kKitVoices> all{};
    std::size_t n = 0;
    for (const drum_option& o : kDrumOptions) all[n++] = o;
    for (const drum_option& o : kCymbalOptions) all[n++] = o;
    return all;
}();

constexpr std::string_view option_for(drum which)
{
    for (const drum_option& o : kVoiceOptions)
        if (o.which == which) return o.name;
    return {};
}
