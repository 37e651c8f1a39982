// How long a track the WAV format can hold, checked while the answers come in.
#pragma once

#include <cstdint>
#include <string>

#include "score/meter.h"

// The RIFF chunk size, 4 x frames + 36, is a signed 32-bit field.
inline constexpr std::int64_t kMaxWavFrames = (INT32_MAX - 36) / 4;

// A one-line reason why answers so far cannot make a track (the questions not yet answered
// counting as 1) of measures of slots_per_measure eighth notes, or the empty text when they can.
std::string track_size_problem(int bpm, std::int64_t measures, std::int64_t phrase_reps,
                               std::int64_t complete_reps, std::int64_t slots_per_measure = 8);

// Why a song's form of measures measures of the meter cannot make a track at tempo bpm (and its
// closing hit), or the empty text when it can.
std::string form_size_problem(int bpm, std::int64_t measures, const meter& measure);
