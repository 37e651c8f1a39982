// Which voices a run plays.
#include "score/voices.h"

std::vector<voice> run_voices(bool cymbals, bool ride, bool pedal)
{
    std::vector<voice> voices = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare};
    // Without cymbals, ride and pedal have no effect.
    if (!cymbals) return voices;
    // The ride is tested twice because the crash stands between the hi-hat and the ride in the
    // voice table.
    if (!ride) voices.push_back(voice::hihat);
    voices.push_back(voice::crash);
    if (ride) voices.push_back(voice::ride);
    if (pedal) voices.push_back(voice::pedal_hat);
    return voices;
}

std::vector<drum> cymbals_needed(bool cymbals, bool ride, bool pedal)
{
    return cymbals_of(run_voices(cymbals, ride, pedal));
}

std::vector<drum> cymbals_of(const std::vector<voice>& voices)
{
    std::vector<drum> files;
    for (const voice which : voices) {
        const voice_entry& v = voice_of(which);
        if (!is_cymbal(v.strike)) continue;
        files.push_back(v.strike);
        // The table repeats strike where a voice has no open strikes, so this adds a second entry
        // for the hi-hat alone.
        if (v.open_strike != v.strike) files.push_back(v.open_strike);
    }
    return files;
}
