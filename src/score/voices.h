// The voices a track is mixed from: the five drums and the cymbals, each with everything that
// varies by voice (kit files, mix gains, MIDI keys, stem and print-out names) in one table.
#pragma once

#include <array>
#include <vector>

#include "score/drum_kit.h"

// Drum order, then the cymbals: the order of the mix's inputs, the stems and the MIDI tracks.
enum class voice { bass, tom1, tom2, floor_tom, snare, hihat, crash, ride, pedal_hat };

// What a voice does in the kit: a drum of the described five, a cymbal that keeps time (the
// hi-hat, the ride), the foot's pedal hi-hat, or the crash that marks a new block.
enum class voice_role { drum, time_keeper, foot, crash };

struct voice_entry {
    voice which;
    voice_role role;
    drum strike;            // the kit files of its strikes
    drum open_strike;       // the kit files of its open strikes (the hi-hat's); strike where it has none
    double left_gain;       // its gains in the mix, a double each
    double right_gain;
    int midi_note;          // General MIDI drum key, channel 10
    int open_midi_note;     // the key of its open strikes; midi_note where it has none
    const char* midi_name;  // the MIDI track's name
    const char* stem_name;  // NAME-<stem_name>.wav
    const char* print_label;  // the print-out's row label, ten characters; nullptr: not printed
};

inline constexpr int kVoices = 9;
inline constexpr int kDrumVoices = 5;

// The drums' gains sum to 2.0 on the left and 2.1 on the right; the snare leans right, as a
// right-handed kit does seen from the audience. The cymbals' gains come from seven of Debian's
// hydrogen-drumkits (README, "Mix levels of the cymbals"): each cymbal's loudest layer peaks
// a median 6.4 to 7.3 dB under the snare's there, so 0.47 of the snare's mean gain 0.25; the
// kits that pan a cymbal give its far channel a median 0.64 of the near one. The hi-hat stands
// on the snare's side, the ride on the other, the crash in the middle. The pedal hi-hat is the
// same two plates closed by the foot: it stands where the hi-hat does, at the hi-hat's gains.
inline constexpr std::array<voice_entry, kVoices> kVoiceTable = {{
    {voice::bass, voice_role::drum, drum::bass, drum::bass, 0.6, 0.6, 36, 36, "Bass drum", "kick", "Bass Drum:"},
    {voice::tom1, voice_role::drum, drum::tom1, drum::tom1, 0.4, 0.4, 48, 48, "Tom 1", "tom1", "Tom1     :"},
    {voice::tom2, voice_role::drum, drum::tom2, drum::tom2, 0.4, 0.4, 45, 45, "Tom 2", "tom2", "Tom2     :"},
    {voice::floor_tom, voice_role::drum, drum::floor_tom, drum::floor_tom, 0.4, 0.4, 41, 41, "Floor tom", "floor", "Floor Tom:"},
    {voice::snare, voice_role::drum, drum::snare, drum::snare, 0.2, 0.3, 38, 38, "Snare", "snare", "Snare    :"},
    {voice::hihat, voice_role::time_keeper, drum::hihat_closed, drum::hihat_open, 0.075, 0.118, 42, 46, "Hi-hat", "hihat", "Hi-Hat   :"},
    {voice::crash, voice_role::crash, drum::crash, drum::crash, 0.12, 0.12, 49, 49, "Crash", "crash", nullptr},
    {voice::ride, voice_role::time_keeper, drum::ride, drum::ride, 0.118, 0.075, 51, 51, "Ride", "ride", "Ride     :"},
    {voice::pedal_hat, voice_role::foot, drum::hihat_pedal, drum::hihat_pedal, 0.075, 0.118, 44, 44, "Pedal hi-hat", "hihat-pedal",
     "Pedal Hat:"},
}};

inline constexpr const voice_entry& voice_of(voice which) { return kVoiceTable[static_cast<int>(which)]; }

// The cymbals of the voices that play them: all but the five drums.
inline constexpr bool is_cymbal(voice which) { return voice_of(which).role != voice_role::drum; }

// The voices a run plays, in table order: the five drums; with cymbals also the hi-hat (or,
// riding, the ride) and the crash, and with pedal the pedal hi-hat after them.
std::vector<voice> run_voices(bool cymbals, bool ride, bool pedal = false);

// The cymbals whose kit files a run plays, from the voice table: none without cymbals; both
// hats and the crash; or riding, the crash and the ride; with pedal also the pedal hi-hat.
std::vector<drum> cymbals_needed(bool cymbals, bool ride, bool pedal = false);

// The cymbals whose kit files these voices play, in the voices' order: each one's strikes, then
// its open strikes where it has them.
std::vector<drum> cymbals_of(const std::vector<voice>& voices);
