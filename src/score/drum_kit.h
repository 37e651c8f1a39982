// The kit files: the 25 of the five drums and the 25 of the cymbals, the voice and variant each
// one is, and the order they load in.
#pragma once

#include <array>
#include <filesystem>

// The five drums, then the cymbals, which only a run with cymbals plays. The pedal hi-hat (the
// drummer's foot closing the hats) comes last, so that the others keep their values.
enum class drum { bass, tom1, tom2, floor_tom, snare, hihat_closed, hihat_open, crash, ride, hihat_pedal };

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

inline constexpr int kCymbalVoices = 5;
inline constexpr int kCymbalKitFiles = kCymbalVoices * kVariantsPerDrum;

// Closed hi-hat, open hi-hat, crash, ride, pedal hi-hat, five variants each: read only by a
// run that plays cymbals, so a kit of the five drums alone still plays as it always has.
extern const std::array<kit_entry, kCymbalKitFiles> kCymbalLoadOrder;

// The index in kCymbalLoadOrder of a cymbal's variant 1; its five variants follow it.
int first_cymbal_variant(drum which);

constexpr bool is_cymbal(drum which) { return which >= drum::hihat_closed; }

// A cymbal a kit may lack even where a run plays it: the pedal hi-hat, the same two plates as
// the closed hi-hat, closed by the foot instead of struck closed.
constexpr bool is_optional_cymbal(drum which) { return which == drum::hihat_pedal; }

// The voice whose files play an optional cymbal that a kit lacks: the closed hi-hat's for the
// pedal hi-hat; every other voice is its own.
constexpr drum stand_in_for(drum which) { return which == drum::hihat_pedal ? drum::hihat_closed : which; }

// The load-order index of a drum's variant 1; its five variants follow it.
int first_variant(drum which);

// A kit file's path in folder; an empty folder is the working directory.
std::filesystem::path kit_file_path(const std::filesystem::path& folder, const char* file_name);

// "bass drum", "tom 1", ..., "closed hi-hat", "ride", "pedal hi-hat" for messages.
const char* drum_name(drum which);
