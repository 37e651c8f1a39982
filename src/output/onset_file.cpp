// The onset labels of a run, merged across the voices' tracks in start order.
#include "output/onset_file.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "output/drum_midi.h"
#include "output/sound_format.h"

// Merges the hits of the plan's voices into one CSV text ordered by start frame and streams it to
// the replacement file. Each pass picks the voice whose next hit starts first, converts that frame
// to the file's rate and appends a line. The merge looks only at each voice's next hit, so each
// track's hits must already be in start order.
std::int64_t frame_at_rate(std::int64_t frame, int rate)
{
    // Adding half the divisor rounds to the nearest: mix frame 6 at 48000 is 6.53, so it gives 7.
    return (frame * rate + kMixRate / 2) / kMixRate;
}

std::string write_onsets(replacement_file& file, const track_plan& plan,
                         const std::array<drum_track, kVoices>& tracks, const variant_file_names& file_of,
                         int rate)
{
    std::string failure = file.create();
    if (!failure.empty()) return failure;
    std::string text = "sample,seconds,voice,key,velocity,variant\n";
    // The next hit of each voice; the earliest of them is written next, so that the lines need
    // no memory beyond the tracks' own.
    std::vector<std::size_t> next(plan.voices.size(), 0);
    for (;;) {
        // An index past the last voice means none chosen yet.
        std::size_t earliest = next.size();
        for (std::size_t k = 0; k < next.size(); ++k) {
            const auto& hits = tracks[static_cast<std::size_t>(plan.voices[k])].hits;
            if (next[k] >= hits.size()) continue;
            // The strict comparison leaves a tie with the voice listed first in the plan.
            if (earliest == next.size() ||
                hits[next[k]].start_frame <
                    tracks[static_cast<std::size_t>(plan.voices[earliest])].hits[next[earliest]].start_frame)
                earliest = k;
        }
        // Every voice has run out of hits.
        if (earliest == next.size()) break;
        const voice which = plan.voices[earliest];
        const drum_track& track = tracks[static_cast<std::size_t>(which)];
        const hit& h = track.hits[next[earliest]++];
        const voice_entry& v = voice_of(which);
        const std::int64_t frame = frame_at_rate(h.start_frame, rate);
        const char* const variant = file_of(track.variants[static_cast<std::size_t>(h.variant)]);
        char line[160];
        // Integer arithmetic with six padded digits keeps leading zeros: frame 44541 at 44100
        // leaves 441, which prints as 1.010000.
        const int length = std::snprintf(line, sizeof line, "%" PRId64 ",%" PRId64 ".%06" PRId64 ",%s,%d,%d,%s\n",
                                         frame, frame / rate, (frame % rate) * 1000000 / rate, v.stem_name,
                                         h.variant >= kOpenVariants ? v.open_midi_note : v.midi_note,
                                         h.velocity != 0 ? h.velocity : kPlainVelocity, variant ? variant : "");
        text.append(line, static_cast<std::size_t>(length));
        // Text goes out in pieces of about 64 KiB, so memory doesn't grow with the number of hits.
        if (text.size() >= 1 << 16) {
            if (failure = file.write(text.data(), text.size()); !failure.empty()) return failure;
            text.clear();
        }
    }
    // Writes the remainder, which is the header alone when there are no hits.
    if (failure = file.write(text.data(), text.size()); !failure.empty()) return failure;
    return file.finish();
}
