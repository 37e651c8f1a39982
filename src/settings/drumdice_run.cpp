// The run driver: a fixed script of calls whose order fixes the order of the random draws.
#include "settings/drumdice_run.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/drum_kit.h"
#include "audio/kit_folder.h"
#include "audio/kit_loading.h"
#include "audio/kit_problems.h"
#include "audio/mix.h"
#include "audio/mix_stream.h"
#include "audio/render.h"
#include "audio/sample.h"
#include "audio/track_timing.h"
#include "midi/drum_midi.h"
#include "patterns/drum_patterns.h"
#include "patterns/random_generator.h"
#include "settings/init_stuff.h"
#include "settings/key_wait.h"
#include "settings/track_settings.h"
#include "text/printable.h"
#include "wav/file_replace.h"
#include "wav/stem_files.h"
#include "wav/wav_file.h"

namespace {

void line_break(std::ostream& out) { out << '\n' << std::flush; }

void print_patterns(std::ostream& out, const drum_patterns& p)
{
    out << "Bass Drum:";
    printout_vector(p.bass, out);
    out << "Tom1     :";
    printout_vector(p.tom1, out);
    out << "Tom2     :";
    printout_vector(p.tom2, out);
    out << "Floor Tom:";
    printout_vector(p.floor_tom, out);
    out << "Snare    :";
    printout_vector(p.snare, out);
}

// Patterns: shaped, printed, laid out.
drum_patterns pattern_phase(std::ostream& out, const meter& measure)
{
    const phrase_and_fill patterns = make_shaped_patterns(measure);
    line_break(out);
    print_patterns(out, patterns.phrase);
    line_break(out);
    out << "Fill data:";
    line_break(out);
    print_patterns(out, patterns.fill);
    line_break(out);
    line_break(out);

    out << "Building completed drum lines......" << std::flush;
    drum_patterns lines = build_drum_lines(patterns, measure);
    out << "done.";
    line_break(out);
    return lines;
}

// The 25 variant records in load order, with a line on err for every file with a problem;
// folder is empty for the working directory.
void load_kit(const std::array<sample, kKitFiles>& kit, const std::array<sample_file_report, kKitFiles>& reports,
              kit_load& loading, const std::filesystem::path& folder, std::ostream& out, std::ostream& err)
{
    out << "Loading drum samples." << std::flush;
    loading.wait([&](int k) {
        if (k % 5 == 4) out << (k == kKitFiles - 1 ? ".done." : ".") << std::flush;
    });
    line_break(out);

    std::vector<std::string> problems;
    int opened = 0;
    for (int k = 0; k < kKitFiles; ++k) {
        opened += reports[k].opened;
        for (const std::string& problem : sample_file_problems(reports[k], kit[k]))
            problems.push_back(std::string("drumdice: kit file '") + kKitLoadOrder[k].file_name + "' " + problem + ".");
    }
    if (opened == 0 && folder.empty()) {
        err << "drumdice: none of the 25 kit files could be opened in this folder, so the track is silent; "
               "make a kit here with 'drumdice-kit synth .' or run drumdice in a folder that holds one."
            << std::endl;
    } else if (opened == 0) {
        err << "drumdice: none of the 25 kit files could be opened in '" << printable_path(folder)
            << "', so the track is silent; make a kit there with 'drumdice-kit synth DIR' or name another with --kit."
            << std::endl;
    } else {
        for (const std::string& problem : problems) err << problem << '\n';
        if (!problems.empty())
            err << "drumdice: check the kit with 'drumdice-kit check', or make a new one with 'drumdice-kit synth DIR'."
                << '\n';
        err << std::flush;
    }
}

// Every file of the run, complete and on disk before the first is put in place. The MIDI file
// and the stems are placed after the WAV file, which is what the run is for.
int write_files(std::ostream& err, WavFileForIO& wav, mix_record& mix,
                const std::array<const drum_track*, 5>& tracks, const run_options& options)
{
    const auto report = [&](const std::string& failure, const char* outcome) {
        err << "drumdice: " << failure << "; " << outcome << std::endl;
        return 1;
    };
    const char* const nothing_written =
        options.midi || options.stems
            ? "no file of this run was written, and earlier files of those names are unchanged."
            : "no WAV file was written, and an earlier file of that name is unchanged.";

    std::optional<replacement_file> midi;
    if (options.midi) {
        midi.emplace(filename + ".mid");
        const std::array<midi_part, 5> parts = {{{"Bass drum", 36, tracks[0]},
                                                 {"Tom 1", 48, tracks[1]},
                                                 {"Tom 2", 45, tracks[2]},
                                                 {"Floor tom", 41, tracks[3]},
                                                 {"Snare", 38, tracks[4]}}};
        std::string failure = midi->create();
        // A loop's MIDI file ends where the loop does, an eighth note being half a quarter's ticks.
        const std::int64_t end_tick = options.loop ? std::int64_t{track_length} * (kTicksPerQuarter / 2) : 0;
        if (failure.empty()) failure = write_drum_midi(*midi, filename, BPM, parts, options.measure, end_tick);
        if (failure.empty()) failure = midi->finish();
        if (!failure.empty()) return report(failure, nothing_written);
    }
    mix_stream stream(mix);
    std::optional<stem_files> stems;
    std::optional<mix_with_stems> mix_and_stems;
    block_source* source = &stream;
    if (options.stems) {
        stems.emplace(filename);
        if (const std::string failure = stems->create(); !failure.empty()) return report(failure, nothing_written);
        if (options.loop)
            if (const std::string failure = stems->loop_whole(mix.frames); !failure.empty())
                return report(failure, nothing_written);
        source = &mix_and_stems.emplace(stream, *stems);
    }

    wav.setLoop(options.loop);
    if (!wav.importSample(*source) || !wav.save()) return report(wav.error(), nothing_written);
    std::string failure = midi ? midi->place() : std::string();
    if (failure.empty() && stems) failure = stems->place();
    if (!failure.empty())
        return report(failure, ("the track was written to " + filename2 + ", but not every file asked for.").c_str());
    return 0;
}

int audio_phase(console_input& in, std::ostream& out, std::ostream& err, const drum_patterns& lines,
                const run_options& options, std::array<sample, kKitFiles>& kit,
                std::array<sample_file_report, kKitFiles>& reports, kit_load& loading,
                const std::filesystem::path& kit_folder)
{
    load_kit(kit, reports, loading, kit_folder, out, err);
    drum_track bass_track, tom1_track, tom2_track, floor_track, snare_track;
    mix_record mix;

    out << "Rendering tracks." << std::flush;
    // The snare renders before the floor tom: that order decides which draws each receives.
    const struct {
        drum_track& track;
        const pattern& line;
        drum which;
    } renders[] = {{bass_track, lines.bass, drum::bass},
                   {tom1_track, lines.tom1, drum::tom1},
                   {tom2_track, lines.tom2, drum::tom2},
                   {snare_track, lines.snare, drum::snare},
                   {floor_track, lines.floor_tom, drum::floor_tom}};
    for (int k = 0; k < 5; ++k) {
        const sample* v = &kit[first_variant(renders[k].which)];
        render_sample(renders[k].track, renders[k].line, v[0], v[1], v[2], v[3], v[4], options.swing);
        out << (k == 4 ? "done." : ".") << std::flush;
    }
    line_break(out);

    out << "Mixing tracks..." << std::flush;
    if (options.loop)
        mix_looped(mix, bass_track, tom1_track, tom2_track, floor_track, snare_track, loop_frames_from_settings());
    else
        mix_samples(mix, bass_track, tom1_track, tom2_track, floor_track, snare_track);
    out << "done.";
    line_break(out);

    out << "creating .wav file (" << filename2 << ")...";
    line_break(out);
    const auto wav = std::make_unique<WavFileForIO>();
    if (const int status = write_files(err, *wav, mix,
                                       {&bass_track, &tom1_track, &tom2_track, &floor_track, &snare_track}, options);
        status != 0)
        return status;

    const std::unique_ptr<char[]> summary = wav->getSummary();
    char text[300];
    std::snprintf(text, sizeof text, "Summary:\n%s", summary.get());
    out << text;
    line_break(out);
    out << "done.";
    line_break(out);
    wait_for_key(in, out);
    return 0;
}

}  // namespace

int run_drumdice(console_input& in, std::ostream& out, std::ostream& err, unsigned seed, const run_options& options)
{
    // Without a kit the run could only end in silence: say so before the first question.
    const kit_folder_search found = find_kit_folder(options.kit);
    if (!found.folder) {
        err << "drumdice: " << no_kit_message(found) << "No question was asked and no file was written."
            << std::endl;
        return 1;
    }
    for (const std::string& line : unplayable_kit_lines(found)) err << "drumdice: " << line << '\n';
    if (!found.working_directory) err << "drumdice: playing " << kit_folder_label(*found.folder) << "." << std::endl;
    run_srand(seed);
    try {
        // The kit loads on other threads while the questions are answered and the patterns
        // made and printed; nothing is shown of it until its turn comes.
        std::array<sample, kKitFiles> kit;
        std::array<sample_file_report, kKitFiles> reports;
        const std::filesystem::path kit_folder = found.working_directory ? std::filesystem::path() : *found.folder;
        kit_load loading(kit, reports, kit_folder);
        Init_Stuff(in, out, err, options.stems ? stem_files::kLongestSuffix : ".wav", options.measure);
        const drum_patterns lines = pattern_phase(out, options.measure);
        return audio_phase(in, out, err, lines, options, kit, reports, loading, kit_folder);
    } catch (const input_ended& e) {
        out << std::flush;
        err << "\ndrumdice: " << e.what() << std::endl;
        return 1;
    } catch (const std::bad_alloc& e) {
        out << std::flush;
        const auto* in_file = dynamic_cast<const kit_file_out_of_memory*>(&e);
        err << "\ndrumdice: out of memory while loading the kit"
            << (in_file ? " file '" + printable(in_file->path()) + "'" : std::string())
            << "; close other programs, or use a kit of shorter files." << std::endl;
        return 1;
    }
}
