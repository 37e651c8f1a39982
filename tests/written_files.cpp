// Reading back the MIDI files a run wrote with libsmf.
#include "written_files.h"

namespace test_support {

std::unique_ptr<smf_t, smf_closer> load_midi(const std::filesystem::path& path)
{
    return std::unique_ptr<smf_t, smf_closer>(smf_load(path.c_str()));
}

std::vector<std::vector<midi_note>> note_ons(const std::filesystem::path& path)
{
    std::vector<std::vector<midi_note>> tracks;
    const std::unique_ptr<smf_t, smf_closer> smf = load_midi(path);
    if (!smf) return tracks;
    // libsmf numbers tracks from 1, so starting at 2 skips the tempo track.
    for (int t = 2; t <= smf->number_of_tracks; ++t) {
        smf_track_t* track = smf_get_track_by_number(smf.get(), t);
        std::vector<midi_note> notes;
        smf_event_t* event;
        // Each call moves the track's read position on, until null at its end. The mask drops the
        // channel, so 0x93 counts as 0x90; note-ons with velocity 0 are kept too.
        while ((event = smf_track_get_next_event(track)) != nullptr)
            if (!smf_event_is_metadata(event) && (event->midi_buffer[0] & 0xF0) == 0x90)
                notes.push_back({static_cast<long>(event->time_pulses), event->midi_buffer[2]});
        // A track without notes still adds an empty list, so index 0 stays track 2.
        tracks.push_back(notes);
    }
    return tracks;
}

}  // namespace test_support
