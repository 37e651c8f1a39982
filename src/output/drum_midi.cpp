// The drums' Standard MIDI File: a first track with the title, the tempo and the meter, then a
// track per voice, streamed to the file as each event is made.
#include "output/drum_midi.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "output/smf_stream.h"
#include "score/track_timing.h"

namespace {

constexpr unsigned char kDrumChannel = 9;  // channel 10, counted from 0

// Status bytes and meta event types of the Standard MIDI File format.
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kSequenceName = 0x03;
constexpr unsigned char kMarker = 0x06;
constexpr unsigned char kSetTempo = 0x51;
constexpr unsigned char kTimeSignature = 0x58;
constexpr unsigned char kEndOfTrack = 0x2F;

// One track's events, given in time order at absolute ticks and written as the ticks since
// the event before. Every channel event carries its status byte: no running status.
class track_events {
public:
    explicit track_events(smf_stream& smf) : smf_(smf) { smf_.begin_track(); }

    void name(const std::string& text) { smf_.meta(delta_to(0), kSequenceName, text.data(), text.size()); }
    void meta(unsigned char type, std::initializer_list<unsigned char> bytes)
    {
        smf_.meta(delta_to(0), type, std::data(bytes), bytes.size());
    }
    void marker(std::int64_t tick, const std::string& text)
    {
        smf_.meta(delta_to(tick), kMarker, text.data(), text.size());
    }
    void note_on(std::int64_t tick, int note, int velocity) { channel_event(tick, kNoteOn, note, velocity); }
    void note_off(std::int64_t tick, int note) { channel_event(tick, kNoteOff, note, 0); }
    // The End Of Track event the format asks for, at the end tick when it is above 0, else
    // with the last event.
    void end(std::int64_t end_tick)
    {
        smf_.meta(delta_to(end_tick), kEndOfTrack, nullptr, 0);
        smf_.end_track();
    }

private:
    void channel_event(std::int64_t tick, unsigned char status, int note, int velocity)
    {
        smf_.delta(delta_to(tick));
        smf_.byte(status | kDrumChannel);
        smf_.byte(static_cast<unsigned char>(note));
        smf_.byte(static_cast<unsigned char>(velocity));
    }
    // An event never goes back in time: one given before the last one written comes with it.
    std::uint32_t delta_to(std::int64_t tick)
    {
        const std::int64_t delta = std::max<std::int64_t>(tick - last_tick_, 0);
        last_tick_ += delta;
        return static_cast<std::uint32_t>(delta);
    }

    smf_stream& smf_;
    std::int64_t last_tick_ = 0;
};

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
    const std::int64_t denominator = 2 * std::int64_t{kFramesPerSecond} * microseconds_per_quarter;
    return (numerator + denominator / 2) / denominator;
}

namespace {

// The time signature event's data: numerator, the denominator as a power of two, MIDI clocks
// (24 a quarter) per metronome click, and eight 32nds a quarter. The click falls on the beats:
// a quarter in N/4, a dotted quarter in 3/8, 6/8, 9/8 and 12/8, an eighth in 5/8 and 7/8.
std::array<unsigned char, 4> time_signature_data(const meter& measure)
{
    constexpr unsigned char kClocksPerQuarter = 24;
    const auto numerator = static_cast<unsigned char>(measure.beats);
    if (measure.unit == 4) return {numerator, 2, kClocksPerQuarter, 8};
    const bool dotted_beats = measure.beats % 3 == 0;
    return {numerator, 3, static_cast<unsigned char>(dotted_beats ? 3 * kClocksPerQuarter / 2 : kClocksPerQuarter / 2),
            8};
}

}  // namespace

std::string write_drum_midi(replacement_file& file, const std::string& title, int bpm,
                            const std::vector<midi_part>& parts, const meter& measure, std::int64_t end_tick,
                            const std::vector<midi_marker>& markers)
{
    const std::int32_t tempo = microseconds_per_quarter(bpm);
    smf_stream smf(file);
    smf.header(1, static_cast<int>(parts.size()) + 1, kTicksPerQuarter);
    {
        track_events events(smf);
        events.name(title);
        events.meta(kSetTempo, {static_cast<unsigned char>(tempo >> 16), static_cast<unsigned char>(tempo >> 8),
                                static_cast<unsigned char>(tempo)});
        const std::array<unsigned char, 4> signature = time_signature_data(measure);
        events.meta(kTimeSignature, {signature[0], signature[1], signature[2], signature[3]});
        for (const midi_marker& m : markers) events.marker(m.tick, m.text);
        events.end(end_tick);
    }
    for (const midi_part& part : parts) {
        track_events events(smf);
        events.name(part.name);
        // Hits come in start order. Straight, a sixteenth ends long before the next eighth
        // begins; swung, an off-beat's sixteenth may reach the next beat's note, and ends there.
        const strike_line& hits = *part.strikes;
        for (std::size_t k = 0; k < hits.size(); ++k) {
            const std::int64_t tick = tick_of_frame(hits[k].start_frame, tempo);
            std::int64_t off = tick + kSixteenthTicks;
            if (k + 1 < hits.size()) off = std::min(off, tick_of_frame(hits[k + 1].start_frame, tempo));
            if (end_tick > 0) off = std::min(off, end_tick);
            const int note = hits[k].variant >= kOpenVariants && part.open_note != 0 ? part.open_note : part.note;
            events.note_on(tick, note, hits[k].velocity != 0 ? hits[k].velocity : kPlainVelocity);
            events.note_off(off, note);
        }
        events.end(end_tick);
    }
    return smf.finish();
}
