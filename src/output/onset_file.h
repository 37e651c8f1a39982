// NAME.onsets.csv: a line per strike, where in the track's file its sound starts and what plays it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "audio/render.h"
#include "files/file_replace.h"
#include "score/track_plan.h"

// The labels' file is the name with this ending.
inline constexpr const char* kOnsetsSuffix = ".onsets.csv";

// The kit file a variant record was read from.
using variant_file_names = std::function<const char*(const sample*)>;

// The frame of a file at rate where a strike at frame of the mix (kMixRate) starts: the
// nearest one, halves rounded up, as the resampler keeps the mix's time.
std::int64_t frame_at_rate(std::int64_t frame, int rate);

// Writes the header "sample,seconds,voice,key,velocity,variant" and a line per hit of the
// plan's voices into the file's temporary name, in the order the hits start (voices in the
// table's order where they start together): the frame at the file's rate, that time in
// seconds (cut to the microsecond), the voice's stem name, its MIDI key (the open one for an open
// hit), the velocity its MIDI note carries and the kit file that sounds. Returns the empty
// text, or the write that failed with the file's name; then the temporary is gone.
std::string write_onsets(replacement_file& file, const track_plan& plan,
                         const std::array<drum_track, kVoices>& tracks, const variant_file_names& file_of,
                         int rate);
