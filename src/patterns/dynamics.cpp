// A styled run's dynamics: where a slot lies, and the fills' rise.
#include "patterns/dynamics.h"

#include "settings/track_settings.h"

line_place place_in_line(std::size_t slot, const meter& measure)
{
    const std::size_t phrase =
        static_cast<std::size_t>(Number_of_Measures) * static_cast<std::size_t>(measure.slots_per_measure());
    const std::size_t block = phrase * static_cast<std::size_t>(Number_of_phrase_reps + 1);
    const std::size_t in_block = slot % block;
    const std::size_t fill_start = block - phrase;
    if (in_block >= fill_start) return {true, in_block - fill_start, phrase};
    return {false, in_block % phrase, phrase};
}

int fill_velocity(std::size_t index, std::size_t length)
{
    if (length < 2) return 127;
    return kFillFirstVelocity +
           static_cast<int>((127 - kFillFirstVelocity) * static_cast<long>(index) / static_cast<long>(length - 1));
}
