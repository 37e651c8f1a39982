// Standard MIDI File writing through drumstick's QSmf, which lays out the chunks, the delta
// times and running status as each event streams to the file: memory stays the same however
// many notes a track holds.
#include "midi/drum_midi.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>
#include <drumstick/qsmf.h>

namespace {

using drumstick::File::QSmf;

constexpr int kDrumChannel = 9;  // channel 10, counted from 0
constexpr int kVelocity = 100;  // every note of a track without dynamics

// One track's events, given in time order at absolute ticks and written as the ticks since
// the event before.
class track_events {
public:
    explicit track_events(QSmf& smf) : smf_(smf) {}

    void name(const std::string& text)
    {
        smf_.writeMetaEvent(delta_to(0), drumstick::File::sequence_name,
                            QByteArray(text.data(), static_cast<int>(text.size())));
    }
    void meta(int type, std::initializer_list<unsigned char> bytes)
    {
        smf_.writeMetaEvent(delta_to(0), type,
                            QByteArray(reinterpret_cast<const char*>(std::data(bytes)), static_cast<int>(bytes.size())));
    }
    void note_on(std::int64_t tick, int note, int velocity)
    {
        smf_.writeMidiEvent(delta_to(tick), drumstick::File::note_on, kDrumChannel, note, velocity);
    }
    void note_off(std::int64_t tick, int note)
    {
        smf_.writeMidiEvent(delta_to(tick), drumstick::File::note_off, kDrumChannel, note, 0);
    }
    // The End Of Track event the format asks for, at the end tick when it is above 0, else
    // with the last event.
    void end(std::int64_t end_tick) { smf_.writeMetaEvent(delta_to(end_tick), drumstick::File::end_of_track); }

private:
    // An event never goes back in time: one given before the last one written comes with it.
    long delta_to(std::int64_t tick)
    {
        const std::int64_t delta = std::max<std::int64_t>(tick - last_tick_, 0);
        last_tick_ += delta;
        return static_cast<long>(delta);
    }

    QSmf& smf_;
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
    const std::int32_t tempo = microseconds_per_quarter(bpm);
    QSmf smf;
    smf.setFileFormat(1);
    smf.setTracks(static_cast<int>(parts.size()) + 1);
    smf.setDivision(kTicksPerQuarter);
    QString library_error;
    QObject::connect(&smf, &QSmf::signalSMFError, [&](const QString& why) { library_error = why; });
    QObject::connect(&smf, &QSmf::signalSMFWriteTrack, [&](int number) {
        track_events events(smf);
        if (number == 0) {
            events.name(title);
            events.meta(drumstick::File::set_tempo, {static_cast<unsigned char>(tempo >> 16),
                                                     static_cast<unsigned char>(tempo >> 8),
                                                     static_cast<unsigned char>(tempo)});
            const std::array<unsigned char, 4> signature = time_signature_data(measure);
            events.meta(drumstick::File::time_signature, {signature[0], signature[1], signature[2], signature[3]});
            events.end(end_tick);
            return;
        }
        const midi_part& part = parts[static_cast<std::size_t>(number - 1)];
        events.name(part.name);
        // Hits come in start order. Straight, a sixteenth ends long before the next eighth
        // begins; swung, an off-beat's sixteenth may reach the next beat's note, and ends there.
        const std::vector<hit>& hits = part.track->hits;
        for (std::size_t k = 0; k < hits.size(); ++k) {
            const std::int64_t tick = tick_of_frame(hits[k].start_frame, tempo);
            std::int64_t off = tick + kSixteenthTicks;
            if (k + 1 < hits.size()) off = std::min(off, tick_of_frame(hits[k + 1].start_frame, tempo));
            if (end_tick > 0) off = std::min(off, end_tick);
            const int note = hits[k].variant >= kOpenVariants && part.open_note != 0 ? part.open_note : part.note;
            events.note_on(tick, note, hits[k].velocity != 0 ? hits[k].velocity : kVelocity);
            events.note_off(off, note);
        }
        events.end(end_tick);
    });

    // The library writes to the temporary's own descriptor, which the replacement file flushes
    // to disk, closes and renames.
    QFile out;
    if (!out.open(file.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return "cannot write '" + file.target() + "': " + out.errorString().toStdString();
    QDataStream stream(&out);
    smf.writeToStream(&stream);
    out.flush();
    if (out.error() != QFileDevice::NoError)
        return "cannot write '" + file.target() + "': " + out.errorString().toStdString();
    if (stream.status() != QDataStream::Ok)
        return "cannot write '" + file.target() + "': the MIDI library could not write all of it";
    if (!library_error.isEmpty())
        return "cannot write '" + file.target() + "': " + library_error.toStdString();
    return {};
}
