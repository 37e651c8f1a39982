// Standard MIDI File writing through libsmf, which lays out the chunks, delta times and ends of tracks.
#include "midi/drum_midi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>
#include <smf.h>

namespace {

constexpr int kDrumChannelStatusOn = 0x99;   // note on, channel 10 (9 counted from 0)
constexpr int kDrumChannelStatusOff = 0x89;  // note off, channel 10
constexpr int kVelocity = 100;

struct smf_deleter {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

smf_event_t* meta_event(std::initializer_list<unsigned char> bytes)
{
    unsigned char data[8];
    std::size_t n = 0;
    for (unsigned char b : bytes) data[n++] = b;
    return smf_event_new_from_pointer(data, static_cast<int>(n));
}

}  // namespace

std::int32_t microseconds_per_quarter(int bpm)
{
    return static_cast<std::int32_t>((std::int64_t{60000000} + bpm / 2) / bpm);
}

std::int64_t tick_of_frame(std::int64_t frame, std::int32_t microseconds_per_quarter)
{
    // ticks = frame / 44100 s x 10^6 / us per quarter x 960, rounded half up, in integers:
    // a three-hour track's frame times 2 x 960 x 10^6 stays below 2^63.
    const std::int64_t numerator = frame * 2 * kTicksPerQuarter * 1000000;
    const std::int64_t denominator = 2 * std::int64_t{44100} * microseconds_per_quarter;
    return (numerator + denominator / 2) / denominator;
}

std::array<unsigned char, 4> time_signature_data(const meter& measure)
{
    constexpr unsigned char kClocksPerQuarter = 24;
    const auto numerator = static_cast<unsigned char>(measure.beats);
    if (measure.unit == 4) return {numerator, 2, kClocksPerQuarter, 8};
    const bool dotted_beats = measure.beats % 3 == 0;
    return {numerator, 3, static_cast<unsigned char>(dotted_beats ? 3 * kClocksPerQuarter / 2 : kClocksPerQuarter / 2),
            8};
}

std::string write_drum_midi(replacement_file& file, const std::string& title, int bpm,
                            const std::vector<midi_part>& parts, const meter& measure, std::int64_t end_tick)
{
    const std::unique_ptr<smf_t, smf_deleter> smf(smf_new());
    if (!smf || smf_set_ppqn(smf.get(), kTicksPerQuarter) != 0 || smf_set_format(smf.get(), 1) != 0)
        return "cannot make a MIDI file for '" + file.target() + "': out of memory";

    smf_track_t* conductor = smf_track_new();
    smf_add_track(smf.get(), conductor);
    smf_track_add_event_pulses(conductor, smf_event_new_textual(0x03, title.c_str()), 0);
    const std::int32_t tempo = microseconds_per_quarter(bpm);
    smf_track_add_event_pulses(conductor,
                               meta_event({0xFF, 0x51, 0x03, static_cast<unsigned char>(tempo >> 16),
                                           static_cast<unsigned char>(tempo >> 8), static_cast<unsigned char>(tempo)}),
                               0);
    const std::array<unsigned char, 4> signature = time_signature_data(measure);
    smf_track_add_event_pulses(
        conductor, meta_event({0xFF, 0x58, 0x04, signature[0], signature[1], signature[2], signature[3]}), 0);
    std::vector<smf_track_t*> tracks{conductor};

    for (const midi_part& part : parts) {
        smf_track_t* track = smf_track_new();
        smf_add_track(smf.get(), track);
        tracks.push_back(track);
        smf_track_add_event_pulses(track, smf_event_new_textual(0x03, part.name), 0);
        // Hits come in start order. Straight, a sixteenth ends long before the next eighth
        // begins; swung, an off-beat's sixteenth may reach the next beat's note, and ends there.
        const std::vector<hit>& hits = part.track->hits;
        for (std::size_t k = 0; k < hits.size(); ++k) {
            const auto tick = static_cast<int>(tick_of_frame(hits[k].start_frame, tempo));
            std::int64_t off = tick + kSixteenthTicks;
            if (k + 1 < hits.size()) off = std::min(off, tick_of_frame(hits[k + 1].start_frame, tempo));
            if (end_tick > 0) off = std::min(off, end_tick);
            const int note = hits[k].variant >= kOpenVariants && part.open_note != 0 ? part.open_note : part.note;
            smf_track_add_event_pulses(track, smf_event_new_from_bytes(kDrumChannelStatusOn, note, kVelocity), tick);
            smf_track_add_event_pulses(track, smf_event_new_from_bytes(kDrumChannelStatusOff, note, 0),
                                       static_cast<int>(off));
        }
    }
    if (end_tick > 0)
        for (smf_track_t* track : tracks)
            if (smf_track_add_eot_pulses(track, static_cast<int>(end_tick)) != 0)
                return "cannot end the tracks of '" + file.target() + "' at the loop's end";

    errno = 0;
    if (smf_save(smf.get(), file.temporary_path().c_str()) != 0) {
        const int error = errno;
        return "cannot write '" + file.target() + "': " + (error != 0 ? std::strerror(error) : "the MIDI library failed");
    }
    return {};
}
