// The kit files: the 25 of the five drums and the 20 of the cymbals, the voice and variant each
// one is, and the order they load in.
#pragma once

#include <array>
#include <filesystem>

// The five drums, then the cymbals, which only a run with cymbals plays.
enum class drum { bass, tom1, tom2, floor_tom, snare, hihat_closed, hihat_open, crash, ride };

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

inline constexpr int kCymbalVoices = 4;
inline constexpr int kCymbalKitFiles = kCymbalVoices * kVariantsPerDrum;

// Closed hi-hat, open hi-hat, crash, ride, five variants each: read only by a run that plays
// cymbals, so a kit of the five drums alone still plays as it always has.
extern const std::array<kit_entry, kCymbalKitFiles> kCymbalLoadOrder;

// The index in kCymbalLoadOrder of a cymbal's variant 1; its five variants follow it.
int first_cymbal_variant(drum which);

constexpr bool is_cymbal(drum which) { return which >= drum::hihat_closed; }

// The load-order index of a drum's variant 1; its five variants follow it.
int first_variant(drum which);

// A kit file's path in folder; an empty folder is the working directory.
std::filesystem::path kit_file_path(const std::filesystem::path& folder, const char* file_name);

// "bass drum", "tom 1", ..., "closed hi-hat", "ride" for messages.
const char* drum_name(drum which);
