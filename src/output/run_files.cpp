// A run's set of files: each written beside its name, then all renamed into place together.
#include "output/run_files.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/mix_stream.h"
#include "files/file_replace.h"
#include "output/drum_midi.h"
#include "output/mix_sound_file.h"
#include "output/stem_files.h"
#include "text/printable.h"

namespace {

// The MIDI file of the score, a track per voice of the plan, complete beside its name.
std::string write_midi(replacement_file& file, const track_plan& plan, const score& composed)
{
    std::vector<midi_part> parts;
    for (const voice which : plan.voices) {
        const voice_entry& v = voice_of(which);
        parts.push_back({v.midi_name, v.midi_note, &composed.of(which), v.open_midi_note});
    }
    // A loop's MIDI file ends where the loop does, a slot being a quarter's ticks over its slots.
    const std::int64_t end_tick =
        plan.loop ? std::int64_t{plan.answers.track_length} * (kTicksPerQuarter / plan.slots_per_quarter()) : 0;
    // A song's sections, each at its first slot's tick.
    std::vector<midi_marker> markers;
    for (const section_mark& m : composed.marks)
        markers.push_back({m.slot * (kTicksPerQuarter / plan.slots_per_quarter()), m.label});
    std::string failure = file.create();
    if (failure.empty())
        failure = write_drum_midi(file, plan.answers.name, plan.answers.bpm, parts, plan.measure, end_tick, markers);
    if (failure.empty()) failure = file.finish();
    return failure;
}

}  // namespace

int write_run_files(std::ostream& err, WavFileForIO& wav, mix_record& mix, const track_plan& plan,
                    const score& composed, const file_request& files)
{
    const auto report = [&](const std::string& failure, const std::string& outcome) {
        err << "drumdice: " << failure << "; " << outcome << std::endl;
        return 1;
    };
    const std::string nothing_written =
        files.midi || files.stems ? "no file of this run was written, and earlier files of those names are unchanged."
                                  : "no WAV file was written, and an earlier file of that name is unchanged.";
    const std::string& track_path = plan.answers.track_path;
    // Each file's rename, in the order the set is put in place: the track's first, which is
    // what the run is for, then the MIDI file's and the stems'.
    std::vector<std::function<std::string()>> placings;

    std::optional<replacement_file> midi;
    if (files.midi) {
        midi.emplace(plan.answers.name + ".mid");
        if (const std::string failure = write_midi(*midi, plan, composed); !failure.empty())
            return report(failure, nothing_written);
    }
    // A song's sections, as cue points at their first frames.
    std::vector<cue_point> cues;
    for (const section_mark& m : composed.marks) cues.push_back({static_cast<std::uint32_t>(m.frame), m.label});
    mix_stream stream(mix);
    std::optional<stem_files> stems;
    std::optional<mix_with_stems> mix_and_stems;
    block_source* source = &stream;
    if (files.stems) {
        stems.emplace(plan.answers.name, plan.voices, files.format.stem_layout());
        if (const std::string failure = stems->create(); !failure.empty()) return report(failure, nothing_written);
        if (const std::string failure = stems->mark_cues(cues); !failure.empty()) return report(failure, nothing_written);
        if (plan.loop)
            if (const std::string failure = stems->loop_whole(mix.frames); !failure.empty())
                return report(failure, nothing_written);
        source = &mix_and_stems.emplace(stream, *stems);
    }

    // The summary describes the 16-bit layout whatever the format: the header is read all the same.
    wav.setLoop(plan.loop);
    wav.setCues(cues);
    if (!wav.importSample(*source)) return report(wav.error(), nothing_written);
    std::optional<mix_sound_file> other_format;
    if (files.format.is_default()) {
        if (!wav.saveUnplaced()) return report(wav.error(), nothing_written);
        placings.emplace_back([&wav] { return wav.place() ? std::string() : wav.error(); });
    } else {
        other_format.emplace(track_path, files.format.mix_layout());
        if (const std::string failure = other_format->save_unplaced(*source, mix.frames, plan.loop, cues);
            !failure.empty())
            return report(failure, nothing_written);
        placings.emplace_back([&other_format] { return other_format->place(); });
    }
    if (midi) placings.emplace_back([&midi] { return midi->place(); });
    if (stems) placings.emplace_back([&stems] { return stems->place(); });

    // Another run on the same name waits for these renames, so that the names never hold some
    // files of each run.
    const placement_lock placing(track_path);
    for (std::size_t k = 0; k < placings.size(); ++k) {
        if (const std::string failure = placings[k](); !failure.empty())
            return report(failure, k == 0 ? nothing_written
                                          : "the track was written to " + printable(track_path) +
                                                ", but not every file asked for.");
    }
    if (other_format) {
        err << "drumdice: wrote '" << printable(track_path) << "' as " << files.format.mix_layout().label() << ", "
            << other_format->frames() << " frames"
            << (stems ? "; the stems as " + files.format.stem_layout().label() : std::string()) << "." << std::endl;
    }
    return 0;
}
