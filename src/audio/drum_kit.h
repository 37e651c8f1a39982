// The 25 kit files: their names, the drum and variant each one is, and the order they load in.
#pragma once

#include <array>

enum class drum { bass, tom1, tom2, floor_tom, snare };

struct kit_entry {
    const char* file_name;
    drum which;
    int variant;  // 1 to 5
};

inline constexpr int kVariantsPerDrum = 5;
inline constexpr int kKitFiles = 25;

// Bass drum, snare, tom 1, tom 2, floor tom: the order the kit is loaded in, which differs
// from the drum order used everywhere else.
extern const std::array<kit_entry, kKitFiles> kKitLoadOrder;

// The load-order index of a drum's variant 1; its five variants follow it.
int first_variant(drum which);

// "bass drum", "tom 1", ... for messages.
const char* drum_name(drum which);
