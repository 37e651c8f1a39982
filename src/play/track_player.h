// --play: the mix through the sound server once the files are written, with the time played
// shown on stderr and Ctrl-C to stop.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "audio/block_source.h"

// The exit status of a run whose playback Ctrl-C stopped: 128 + SIGINT, as a shell gives it.
inline constexpr int kStoppedByInterrupt = 130;

enum class playback { played, stopped, unavailable };

// Plays the first frames of mix (at 44100 Hz) times times over, a loop twice so that its join
// is heard. Without a sound server (or its library) a warning on err says what was tried and
// what to install; the files are written by then, so that is no failure of the run. With a
// terminal on err the time played is shown as it goes, otherwise once at the end.
playback play_track(block_source& mix, std::int64_t frames, int times, std::ostream& err, bool err_is_terminal);
