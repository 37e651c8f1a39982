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
    // Quarter notes: half the eighth-note slots, a half left over in a meter of eighths; a
    // quarter of the sixteenths.
    timing = timing_for(answers.bpm,
                        static_cast<double>(answers.track_length) / static_cast<double>(slots_per_quarter()),
                        slots_per_quarter());
    loop_frames = std::int64_t{answers.track_length} * timing.frames_per_slot;
}
