// Which voices a run plays.
#include "audio/voices.h"

std::vector<voice> run_voices(bool cymbals, bool ride)
{
    std::vector<voice> voices = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare};
    if (!cymbals) return voices;
    if (!ride) voices.push_back(voice::hihat);
    voices.push_back(voice::crash);
    if (ride) voices.push_back(voice::ride);
    return voices;
}

std::vector<drum> cymbals_needed(bool ride)
{
    if (ride) return {drum::crash, drum::ride};
    return {drum::hihat_closed, drum::hihat_open, drum::crash};
}
