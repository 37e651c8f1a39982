// How long a track the WAV format can hold, checked while the answers come in.
#pragma once

#include <cstdint>
#include <string>

#include "output/file_capacity.h"
#include "score/meter.h"

// A one-line reason why answers so far cannot make a track (the questions not yet answered
// counting as 1) of measures of the meter, on its grid of eighths or sixteenths, or the empty
// text when they can: the track must fit the capacity of the run's files, the described WAV
// file's by default.
std::string track_size_problem(int bpm, std::int64_t measures, std::int64_t phrase_reps,
                               std::int64_t complete_reps, const meter& measure = kFourFour,
                               const track_capacity& capacity = {});

// Why a song's form of measures measures of the meter cannot make a track at tempo bpm that
// fits the capacity of the run's files, or the empty text when it can.
std::string form_size_problem(int bpm, std::int64_t measures, const meter& measure, const track_capacity& capacity = {});
