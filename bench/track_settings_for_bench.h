// Sets the process-wide track settings that the renderer and the mixer read.
#pragma once

#include "settings/track_settings.h"

inline void set_track_settings(int bpm, int measures, int phrase_reps, int complete_reps)
{
    BPM = bpm;
    Number_of_Measures = measures;
    Number_of_phrase_reps = phrase_reps;
    Number_of_complete_reps = complete_reps;
    track_length = (phrase_reps + 1) * measures * complete_reps * 8;
}
