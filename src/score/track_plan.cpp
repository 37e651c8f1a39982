// The plan's answers, taken once from the track settings the dialogue filled.
#include "score/track_plan.h"

#include "settings/track_settings.h"

track_answers track_answers::from_settings()
{
    return {filename,      filename2,     BPM,          Number_of_Measures, Number_of_phrase_reps,
            Number_of_complete_reps, Density_Bass, Density_Toms, Density_Snare, Density_Hats, ::track_length};
}

void track_plan::take_answers(const track_answers& given)
{
    answers = given;
    timing = timing_of_slots(answers.bpm, answers.track_length, slots_per_quarter());
    loop_frames = std::int64_t{answers.track_length} * timing.frames_per_slot;
}
