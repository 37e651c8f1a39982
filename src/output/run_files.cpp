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
#include "output/sound_summary.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

// The MIDI file of the score, a track per voice of the plan, complete beside its name.
std::string write_midi(replacement_file& file, const track_plan& plan, const score& composed)
{
    std::vector<midi_part> parts;
    for (const voice which : plan.voices) {
        const voice_entry& v = voice_of(which);
        parts.push_back({v.midi_name, v.midi_note, &composed.of(which), v.open_midi_note});
    }
    // A loop's MIDI file ends where its WAV file does, at the tick nearest to the loop's last
    // frame: a DAW looping both keeps them together however many times round.
    const std::int64_t end_tick =
        plan.loop ? tick_of_frame(plan.loop_frames, microseconds_per_quarter(plan.answers.bpm)) : 0;
    // A song's sections, each at the tick of its first frame, where its first downbeat's notes are
    // and where the WAV files' cue points put it.
    std::vector<midi_marker> markers;
    for (const section_mark& m : composed.marks)
        markers.push_back({tick_of_frame(m.frame, microseconds_per_quarter(plan.answers.bpm)), m.label});
    std::string failure = file.create();
    if (failure.empty())
        failure = write_drum_midi(file, plan.answers.name, plan.answers.bpm, parts, plan.measure, end_tick, markers);
    if (failure.empty()) failure = file.finish();
    return failure;
}

// What a rename that failed part-way through the set leaves: the files before it are this
// run's, it and those after it are not, and what was there under their names stays.
template <typename placing>
std::string part_placed(const std::vector<placing>& placings, std::size_t failed)
{
    std::vector<std::string> placed;
    std::vector<std::string> not_placed;
    for (std::size_t k = 1; k < placings.size(); ++k)
        (k < failed ? placed : not_placed).push_back(printable(placings[k].target));
    return "the track was written to " + printable(placings[0].target) +
           (placed.empty() ? std::string() : ", and " + listed(placed, " and ") + " with it") + ", but " +
           listed(not_placed, " and ") +
           (not_placed.size() == 1 ? " was not: an earlier file of that name, if any, is still there."
                                   : " were not: earlier files of those names, if any, are still there.");
}

}  // namespace

int write_run_files(std::ostream& err, WavFileForIO& wav, mix_record& mix, const track_plan& plan,
                    const score& composed, const file_request& files, std::string* summary)
{
    const auto report = [&](const std::string& failure, const std::string& outcome) {
        err << "drumdice: " << failure << "; " << outcome << std::endl;
        return 1;
    };
    const std::string nothing_written =
        files.midi || files.stems || files.onsets
            ? "no file of this run was written, and earlier files of those names are unchanged."
            : "no WAV file was written, and an earlier file of that name is unchanged.";
    const std::string& track_path = plan.answers.track_path;
    // Each file's rename, in the order the set is put in place: the track's first, which is
    // what the run is for, then the MIDI file's and the stems'.
    struct placing {
        std::string target;
        std::function<std::string()> rename;
    };
    std::vector<placing> placings;
    const auto place_file = [&placings](replacement_file& file) {
        placings.push_back({file.target(), [&file] { return file.place(); }});
    };

    std::optional<replacement_file> midi;
    if (files.midi) {
        midi.emplace(plan.answers.name + ".mid");
        if (const std::string failure = write_midi(*midi, plan, composed); !failure.empty())
            return report(failure, nothing_written);
    }
    std::optional<replacement_file> onsets;
    if (files.onsets) {
        onsets.emplace(plan.answers.name + kOnsetsSuffix);
        if (const std::string failure =
                write_onsets(*onsets, plan, *files.tracks, files.variant_files, files.format.rate);
            !failure.empty())
            return report(failure, nothing_written);
    }
    // A song's sections, as cue points at their first frames.
    std::vector<cue_point> cues;
    for (const section_mark& m : composed.marks) cues.push_back({static_cast<std::uint32_t>(m.frame), m.label});
    // Another format is encoded on a thread of its own, where the run may have two or more:
    // the encoder is the slowest of the stages, so it gets one from the mix's.
    const bool encode_apart = !files.format.is_default() && files.threads >= 2;
    mix_stream stream(mix, encode_apart ? files.threads - 1 : files.threads);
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
        placings.push_back({track_path, [&wav] { return wav.place() ? std::string() : wav.error(); }});
    } else {
        other_format.emplace(track_path, files.format.mix_layout());
        if (const std::string failure = other_format->save_unplaced(*source, mix.frames, plan.loop, encode_apart, cues);
            !failure.empty())
            return report(failure, nothing_written);
        placings.push_back({track_path, [&other_format] { return other_format->place(); }});
    }
    if (midi) place_file(*midi);
    if (stems)
        for (replacement_file* stem : stems->files()) place_file(*stem);
    if (onsets) place_file(*onsets);

    // Another run on the same name waits for these renames, so that the names never hold some
    // files of each run; an interrupt waits for them too.
    const placement_lock lock(track_path);
    for (std::size_t k = 0; k < placings.size(); ++k) {
        if (const std::string failure = placings[k].rename(); !failure.empty())
            return report(failure, k == 0 ? nothing_written : part_placed(placings, k));
    }
    if (other_format) {
        err << "drumdice: wrote '" << printable(track_path) << "' as " << files.format.mix_layout().label() << ", "
            << other_format->frames() << " frames"
            << (stems ? "; the stems as " + files.format.stem_layout().label() : std::string()) << "." << std::endl;
        if (summary != nullptr) *summary = sound_summary(files.format.mix_layout(), other_format->frames());
    }
    return 0;
}
