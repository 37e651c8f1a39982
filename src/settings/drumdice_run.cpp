// The run driver: a fixed script of calls whose order fixes the order of the random draws.
#include "settings/drumdice_run.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "audio/cymbal_kit.h"
#include "audio/drum_kit.h"
#include "audio/kit_folder.h"
#include "audio/kit_loading.h"
#include "audio/kit_problems.h"
#include "audio/loop_fold.h"
#include "audio/mix.h"
#include "audio/mix_stream.h"
#include "audio/render.h"
#include "audio/sample.h"
#include "audio/track_timing.h"
#include "audio/voices.h"
#include "midi/drum_midi.h"
#include "midi/midi_module.h"
#include "patterns/cymbal_patterns.h"
#include "patterns/drum_patterns.h"
#include "patterns/dynamics.h"
#include "patterns/random_generator.h"
#include "settings/init_stuff.h"
#include "settings/key_wait.h"
#include "settings/track_settings.h"
#include "text/printable.h"
#include "wav/file_replace.h"
#include "wav/stem_files.h"
#include "wav/stem_module.h"
#include "wav/wav_file.h"

namespace {

void line_break(std::ostream& out) { out << '\n' << std::flush; }

// A drum's pattern in the set.
const pattern& pattern_of(const drum_patterns& p, voice which)
{
    switch (which) {
    case voice::tom1: return p.tom1;
    case voice::tom2: return p.tom2;
    case voice::floor_tom: return p.floor_tom;
    case voice::snare: return p.snare;
    default: return p.bass;
    }
}

// The drums' rows, then the time-keeper's, when the run plays one.
void print_patterns(std::ostream& out, const drum_patterns& p, const pattern* time_keeper, const char* time_label)
{
    for (int k = 0; k < kDrumVoices; ++k) {
        out << kVoiceTable[static_cast<std::size_t>(k)].print_label;
        printout_vector(pattern_of(p, kVoiceTable[static_cast<std::size_t>(k)].which), out);
    }
    if (time_keeper == nullptr) return;
    out << time_label;
    printout_vector(*time_keeper, out);
}

// A style's velocities: one line per voice, in the voice table's order.
using run_velocities = std::array<velocity_line, kVoices>;

struct run_lines {
    drum_patterns drums;
    std::optional<cymbal_lines> cymbals;
    std::optional<run_velocities> velocities;  // with a style other than random
};

// The velocities of a styled run's lines: the drums' drawn from the run's generator in drum
// order, after every pattern draw; the cymbals' from their own, the time-keeper first.
run_velocities make_run_velocities(const run_lines& lines, const run_options& options, std::mt19937& cymbal_draws)
{
    const style groove = options.groove;
    const meter& measure = options.measure;
    const auto drums = [] { return run_rand(); };
    run_velocities v;
    const auto at = [&](voice which) -> velocity_line& { return v[static_cast<std::size_t>(which)]; };
    at(voice::bass) = make_velocity_line(lines.drums.bass, style_tiers(groove, style_part::kick, measure), false,
                                         measure, drums);
    at(voice::tom1) = make_velocity_line(lines.drums.tom1, {}, false, measure, drums);
    at(voice::tom2) = make_velocity_line(lines.drums.tom2, {}, false, measure, drums);
    at(voice::floor_tom) = make_velocity_line(lines.drums.floor_tom, {}, false, measure, drums);
    at(voice::snare) = make_velocity_line(lines.drums.snare, style_tiers(groove, style_part::snare, measure),
                                          ghosts_on_snare(groove), measure, drums);
    if (lines.cymbals) {
        at(options.ride ? voice::ride : voice::hihat) =
            make_velocity_line(lines.cymbals->time_keeper, style_tiers(groove, style_part::hat, measure), false,
                               measure, cymbal_draws);
        at(voice::crash) = make_velocity_line(lines.cymbals->crash, slot_tiers{3}, false, measure, cymbal_draws);
    }
    return v;
}

// How a voice of a styled run strikes: its velocities and the style's feel for it.
strike_dynamics dynamics_of(const run_lines& lines, const run_options& options, voice which)
{
    if (!lines.velocities) return {};
    const style_feel feel = feel_of(options.groove);
    int feel_ms = 0;
    if (which == voice::bass) feel_ms = feel.kick_ms;
    if (which == voice::snare) feel_ms = feel.snare_ms;
    if (which == voice::hihat || which == voice::ride) feel_ms = feel.hat_ms;
    return {&(*lines.velocities)[static_cast<std::size_t>(which)],
            static_cast<int>(std::lround(feel_ms * (kFramesPerSecond / 1000.0)))};
}

// Patterns: shaped, printed, laid out. The cymbals draw from their own generator, after the
// drums have drawn all of theirs.
run_lines pattern_phase(std::ostream& out, const run_options& options, std::mt19937& cymbal_draws)
{
    const meter& measure = options.measure;
    const phrase_and_fill patterns = make_shaped_patterns(measure, options.groove);
    std::optional<time_keeper_patterns> time_keeper;
    if (options.cymbals) time_keeper = make_time_keeper_patterns(patterns, measure, cymbal_draws, options.groove);
    const char* const time_label = voice_of(options.ride ? voice::ride : voice::hihat).print_label;
    line_break(out);
    print_patterns(out, patterns.phrase, time_keeper ? &time_keeper->phrase : nullptr, time_label);
    line_break(out);
    out << "Fill data:";
    line_break(out);
    print_patterns(out, patterns.fill, time_keeper ? &time_keeper->fill : nullptr, time_label);
    line_break(out);
    line_break(out);

    out << "Building completed drum lines......" << std::flush;
    run_lines lines{build_drum_lines(patterns, measure), std::nullopt, std::nullopt};
    if (time_keeper) lines.cymbals = build_cymbal_lines(*time_keeper, measure, !options.ride, options.groove);
    if (options.groove != style::random) lines.velocities = make_run_velocities(lines, options, cymbal_draws);
    out << "done.";
    line_break(out);
    return lines;
}

// "drumdice: kit file 'NAME' PROBLEM." for each problem of the loaded files.
void add_problems(std::vector<std::string>& problems, const kit_entry& entry, const sample_file_report& report,
                  const sample& record)
{
    for (const std::string& problem : sample_file_problems(report, record))
        problems.push_back(std::string("drumdice: kit file '") + entry.file_name + "' " + problem + ".");
}

// The 25 variant records in load order, and those of the cymbals the run plays, with a line
// on err for every file with a problem; folder is empty for the working directory.
void load_kit(const std::array<sample, kKitFiles>& kit, const std::array<sample_file_report, kKitFiles>& reports,
              kit_load& loading, const std::filesystem::path& folder, std::ostream& out, std::ostream& err,
              const std::array<sample, kCymbalKitFiles>& cymbal_kit,
              const std::array<sample_file_report, kCymbalKitFiles>& cymbal_reports, const std::vector<drum>& cymbals)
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
        add_problems(problems, kKitLoadOrder[k], reports[k], kit[k]);
    }
    for (const int k : cymbal_files_of(cymbals)) add_problems(problems, kCymbalLoadOrder[k], cymbal_reports[k], cymbal_kit[k]);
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
int write_files(std::ostream& err, WavFileForIO& wav, mix_record& mix, const run_options& options,
                const optional_writers& writers)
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
        std::vector<midi_part> parts;
        for (const mix_input& input : mix.inputs) {
            const voice_entry& v = voice_of(input.which);
            parts.push_back({v.midi_name, v.midi_note, input.track, v.open_midi_note});
        }
        std::string failure = midi->create();
        // A loop's MIDI file ends where the loop does, an eighth note being half a quarter's ticks.
        const std::int64_t end_tick = options.loop ? std::int64_t{track_length} * (kTicksPerQuarter / 2) : 0;
        if (failure.empty()) failure = writers.midi->write(*midi, filename, BPM, parts, options.measure, end_tick);
        if (failure.empty()) failure = midi->finish();
        if (!failure.empty()) return report(failure, nothing_written);
    }
    mix_stream stream(mix);
    std::optional<stem_files> stems;
    std::optional<mix_with_stems> mix_and_stems;
    block_source* source = &stream;
    if (options.stems) {
        stems.emplace(*writers.stems, filename, run_voices(options.cymbals, options.ride));
        if (const std::string failure = stems->create(); !failure.empty()) return report(failure, nothing_written);
        if (options.loop)
            if (const std::string failure = stems->loop_whole(mix.frames); !failure.empty())
                return report(failure, nothing_written);
        source = &mix_and_stems.emplace(stream, *stems);
    }

    wav.setLoop(options.loop);
    if (!wav.importSample(*source) || !wav.saveUnplaced()) return report(wav.error(), nothing_written);
    // The files go into place together, the WAV file first; another run on the same name
    // waits for these renames, so that the names never hold some files of each run.
    const placement_lock placing(filename2);
    if (!wav.place()) return report(wav.error(), nothing_written);
    std::string failure = midi ? midi->place() : std::string();
    if (failure.empty() && stems) failure = stems->place();
    if (!failure.empty())
        return report(failure, ("the track was written to " + printable(filename2) + ", but not every file asked for.").c_str());
    return 0;
}

// The kit of a run: the drums' 25 records, and the cymbals' when it plays them.
struct run_kit {
    std::array<sample, kKitFiles> drums;
    std::array<sample_file_report, kKitFiles> drum_reports;
    std::array<sample, kCymbalKitFiles> cymbals;
    std::array<sample_file_report, kCymbalKitFiles> cymbal_reports;
};

// A cymbal's five variant records, variant 1 first.
std::array<const sample*, 5> cymbal_variants(const run_kit& kit, drum which)
{
    const sample* v = &kit.cymbals[static_cast<std::size_t>(first_cymbal_variant(which))];
    return {v, v + 1, v + 2, v + 3, v + 4};
}

int audio_phase(console_input& in, std::ostream& out, std::ostream& err, const run_lines& lines,
                const run_options& options, run_kit& kit, kit_load& loading,
                const std::filesystem::path& kit_folder, std::mt19937& cymbal_draws, const optional_writers& writers)
{
    load_kit(kit.drums, kit.drum_reports, loading, kit_folder, out, err, kit.cymbals, kit.cymbal_reports,
             cymbals_needed(options.cymbals, options.ride));
    std::array<drum_track, kVoices> tracks;
    const auto track_of = [&](voice v) -> drum_track& { return tracks[static_cast<std::size_t>(v)]; };
    mix_record mix;

    out << "Rendering tracks." << std::flush;
    // The snare renders before the floor tom: that order decides which draws each receives.
    const voice renders[] = {voice::bass, voice::tom1, voice::tom2, voice::snare, voice::floor_tom};
    for (int k = 0; k < 5; ++k) {
        const sample* v = &kit.drums[first_variant(voice_of(renders[k]).strike)];
        render_sample(track_of(renders[k]), pattern_of(lines.drums, renders[k]), v[0], v[1], v[2], v[3], v[4],
                      options.swing, dynamics_of(lines, options, renders[k]));
        if (k < 4) out << "." << std::flush;
    }
    // The cymbals draw from their own generator, the time-keeper before the crash.
    if (lines.cymbals) {
        const voice_entry& keeper = voice_of(options.ride ? voice::ride : voice::hihat);
        render_cymbal(track_of(keeper.which), lines.cymbals->time_keeper, cymbal_variants(kit, keeper.strike),
                      cymbal_variants(kit, keeper.open_strike), cymbal_draws, options.swing,
                      dynamics_of(lines, options, keeper.which));
        const std::array<const sample*, 5> crash = cymbal_variants(kit, drum::crash);
        render_cymbal(track_of(voice::crash), lines.cymbals->crash, crash, crash, cymbal_draws, options.swing,
                      dynamics_of(lines, options, voice::crash));
    }
    out << "done." << std::flush;
    line_break(out);

    std::vector<mix_input> inputs;
    for (const voice v : run_voices(options.cymbals, options.ride)) inputs.push_back({v, &track_of(v)});
    out << "Mixing tracks..." << std::flush;
    if (options.loop) {
        for (const voice v : run_voices(options.cymbals, options.ride))
            choke_open_hit_at_the_loop(track_of(v), loop_frames_from_settings());
        mix_looped(mix, std::move(inputs), loop_frames_from_settings());
    }
    else
        mix_samples(mix, std::move(inputs));
    out << "done.";
    line_break(out);

    out << "creating .wav file (" << filename2 << ")...";
    line_break(out);
    const auto wav = std::make_unique<WavFileForIO>();
    if (const int status = write_files(err, *wav, mix, options, writers); status != 0)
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

int run_drumdice(console_input& in, std::ostream& out, std::ostream& err, unsigned seed, const run_options& options,
                 const optional_writers& writers)
{
    // Without a kit the run could only end in silence: say so before the first question.
    const kit_folder_search found = find_kit_folder(options.kit);
    if (!found.folder) {
        err << "drumdice: " << no_kit_message(found) << "No question was asked and no file was written."
            << std::endl;
        return 1;
    }
    for (const std::string& line : unplayable_kit_lines(found)) err << "drumdice: " << line << '\n';
    const std::filesystem::path kit_folder = found.working_directory ? std::filesystem::path() : *found.folder;
    const std::vector<drum> cymbals = cymbals_needed(options.cymbals, options.ride);
    if (const std::vector<std::string> missing = missing_cymbal_files(kit_folder, cymbals); !missing.empty()) {
        err << "drumdice: "
            << missing_cymbals_message(missing,
                                       found.working_directory ? "the kit in this folder" : kit_folder_label(kit_folder),
                                       options.ride)
            << " No question was asked and no file was written." << std::endl;
        return 1;
    }
    if (!found.working_directory) err << "drumdice: playing " << kit_folder_label(*found.folder) << "." << std::endl;
    run_srand(seed);
    // The cymbals' own sequence, fixed by the C++ standard for a seed, so that their draws
    // leave the drums' rand() sequence as it is without them.
    std::mt19937 cymbal_draws(seed);
    try {
        // The kit loads on other threads while the questions are answered and the patterns
        // made and printed; nothing is shown of it until its turn comes.
        const auto kit = std::make_unique<run_kit>();
        kit_load loading(kit->drums, kit->drum_reports, kit_folder, kit->cymbals, kit->cymbal_reports, cymbals);
        Init_Stuff(in, out, err, options.stems ? stem_files::kLongestSuffix : ".wav", options.measure,
                   options.cymbals);
        const run_lines lines = pattern_phase(out, options, cymbal_draws);
        return audio_phase(in, out, err, lines, options, *kit, loading, kit_folder, cymbal_draws, writers);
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
