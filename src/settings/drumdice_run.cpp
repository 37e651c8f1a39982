// The run driver: a fixed script of calls whose order fixes the order of the random draws.
#include "settings/drumdice_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/cymbal_kit.h"
#include "score/drum_kit.h"
#include "audio/kit_folder.h"
#include "audio/kit_loading.h"
#include "audio/kit_problems.h"
#include "audio/loop_fold.h"
#include "audio/mix.h"
#include "audio/mix_stream.h"
#include "audio/render.h"
#include "audio/sample.h"
#include "score/track_timing.h"
#include "score/voices.h"
#include "output/drum_midi.h"
#include "patterns/cymbal_patterns.h"
#include "patterns/drum_patterns.h"
#include "score/dynamics.h"
#include "score/random_generator.h"
#include "styles/styled_lines.h"
#include "play/track_player.h"
#include "settings/init_stuff.h"
#include "settings/key_wait.h"
#include "settings/track_settings.h"
#include "text/printable.h"
#include "files/file_replace.h"
#include "output/mix_sound_file.h"
#include "output/stem_files.h"
#include "wav/wav_file.h"

namespace {

void line_break(std::ostream& out) { out << '\n' << std::flush; }

// What a run plays, resolved once from its options and its kit: the voices, in the voice
// table's order, and the cymbal files they sound from.
struct run_plan {
    std::vector<voice> voices;
    std::vector<drum> cymbal_files;
    styled_cymbals styled;  // a learned style's cymbals
};

run_plan plan_run(const run_options& options, const std::filesystem::path& kit_folder)
{
    run_plan plan{run_voices(options.cymbals, options.ride, options.pedal_hat),
                  cymbals_needed(options.cymbals, options.ride, options.pedal_hat), {}};
    if (options.groove.learned() && options.cymbals) {
        // A style plays the ride beside the hi-hat where the kit has it, as its drummers do.
        plan.styled = {true, !options.ride, options.ride || missing_cymbal_files(kit_folder, {drum::ride}).empty()};
        plan.voices = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare};
        if (plan.styled.hat) plan.voices.push_back(voice::hihat);
        plan.voices.push_back(voice::crash);
        if (plan.styled.ride) plan.voices.push_back(voice::ride);
        if (options.pedal_hat) plan.voices.push_back(voice::pedal_hat);
        plan.cymbal_files = cymbals_of(plan.voices);
    }
    // Each cymbal as the voice that sounds it: the pedal's own files, or the closed hat's.
    plan.cymbal_files = cymbals_to_load(kit_folder, plan.cymbal_files);
    return plan;
}

// Every voice's line of track_length slots, and with a learned style how each is played.
struct run_lines {
    std::array<pattern, kVoices> lines;
    std::optional<std::array<line_dynamics, kVoices>> dynamics;

    const pattern& of(voice which) const { return lines[static_cast<std::size_t>(which)]; }
};

// How a voice of a styled run strikes: its velocities and offsets.
strike_dynamics dynamics_of(const run_lines& lines, voice which)
{
    if (!lines.dynamics) return {};
    const line_dynamics& d = (*lines.dynamics)[static_cast<std::size_t>(which)];
    return {&d.velocities, &d.offsets};
}

// The rows of the drums, then of the cymbals given (label and pattern).
using cymbal_rows = std::vector<std::pair<const char*, const pattern*>>;
void print_patterns(std::ostream& out, const drum_patterns& p, const cymbal_rows& cymbals)
{
    const pattern* const drums[] = {&p.bass, &p.tom1, &p.tom2, &p.floor_tom, &p.snare};
    for (int k = 0; k < kDrumVoices; ++k) {
        out << kVoiceTable[static_cast<std::size_t>(k)].print_label;
        printout_vector(*drums[k], out);
    }
    for (const auto& [label, row] : cymbals) {
        out << label;
        printout_vector(*row, out);
    }
}

// The printed phrase and fill, then "Building completed drum lines......".
void print_phrase_and_fill(std::ostream& out, const phrase_and_fill& patterns, const cymbal_rows& phrase_cymbals,
                           const cymbal_rows& fill_cymbals)
{
    line_break(out);
    print_patterns(out, patterns.phrase, phrase_cymbals);
    line_break(out);
    out << "Fill data:";
    line_break(out);
    print_patterns(out, patterns.fill, fill_cymbals);
    line_break(out);
    line_break(out);
    out << "Building completed drum lines......" << std::flush;
}

// A learned style's lines, drawn measure by measure.
run_lines styled_pattern_phase(std::ostream& out, const run_options& options, const run_plan& plan,
                               std::mt19937& cymbal_draws)
{
    track_plan track;
    track.voices = plan.voices;
    track.measure = options.measure;
    track.loop = options.loop;
    track.cymbals = options.cymbals;
    track.style = options.groove.table;
    track.take_answers(track_answers::from_settings());
    styled_lines styled = make_styled_lines(track, cymbal_draws);
    cymbal_rows phrase_rows, fill_rows;
    const voice printed[] = {voice::hihat, voice::ride, voice::pedal_hat};
    std::size_t row = 0;
    for (const voice v : printed) {
        if (std::find(plan.voices.begin(), plan.voices.end(), v) == plan.voices.end()) continue;
        phrase_rows.emplace_back(voice_of(v).print_label, &styled.printed_cymbals[row].first);
        fill_rows.emplace_back(voice_of(v).print_label, &styled.printed_cymbals[row].second);
        ++row;
    }
    print_phrase_and_fill(out, styled.printed, phrase_rows, fill_rows);
    run_lines lines{{}, std::array<line_dynamics, kVoices>{}};
    const auto take = [&](voice v, styled_line& line) {
        const auto k = static_cast<std::size_t>(v);
        lines.lines[k] = std::move(line.strikes);
        (*lines.dynamics)[k] = {std::move(line.velocities), std::move(line.offsets)};
    };
    const voice drums[] = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare};
    for (std::size_t k = 0; k < 5; ++k) take(drums[k], styled.drums[k]);
    take(voice::hihat, styled.hat);
    take(voice::ride, styled.ride);
    take(voice::crash, styled.crash);
    take(voice::pedal_hat, styled.pedal);
    out << "done.";
    line_break(out);
    return lines;
}

// Patterns: shaped, printed, laid out. The cymbals draw from their own generator, after the
// drums have drawn all of theirs.
run_lines pattern_phase(std::ostream& out, const run_options& options, const run_plan& plan,
                        std::mt19937& cymbal_draws)
{
    if (options.groove.learned()) return styled_pattern_phase(out, options, plan, cymbal_draws);
    const meter& measure = options.measure;
    const phrase_and_fill patterns = make_shaped_patterns(measure);
    std::optional<time_keeper_patterns> time_keeper;
    if (options.cymbals) time_keeper = make_time_keeper_patterns(patterns, measure, cymbal_draws);
    const voice keeper = options.ride ? voice::ride : voice::hihat;
    cymbal_rows phrase_rows, fill_rows;
    if (time_keeper) {
        phrase_rows.emplace_back(voice_of(keeper).print_label, &time_keeper->phrase);
        fill_rows.emplace_back(voice_of(keeper).print_label, &time_keeper->fill);
    }
    print_phrase_and_fill(out, patterns, phrase_rows, fill_rows);
    run_lines lines{};
    drum_patterns drums = build_drum_lines(patterns, measure);
    lines.lines[static_cast<std::size_t>(voice::bass)] = std::move(drums.bass);
    lines.lines[static_cast<std::size_t>(voice::tom1)] = std::move(drums.tom1);
    lines.lines[static_cast<std::size_t>(voice::tom2)] = std::move(drums.tom2);
    lines.lines[static_cast<std::size_t>(voice::floor_tom)] = std::move(drums.floor_tom);
    lines.lines[static_cast<std::size_t>(voice::snare)] = std::move(drums.snare);
    if (time_keeper) {
        cymbal_lines cymbals = build_cymbal_lines(*time_keeper, measure, !options.ride);
        lines.lines[static_cast<std::size_t>(keeper)] = std::move(cymbals.time_keeper);
        lines.lines[static_cast<std::size_t>(voice::crash)] = std::move(cymbals.crash);
    }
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
                const run_plan& plan)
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
        // A loop's MIDI file ends where the loop does, a slot being a quarter's ticks over its slots.
        const std::int64_t end_tick =
            options.loop ? std::int64_t{track_length} * (kTicksPerQuarter / Slots_per_quarter) : 0;
        if (failure.empty()) failure = write_drum_midi(*midi, filename, BPM, parts, options.measure, end_tick);
        if (failure.empty()) failure = midi->finish();
        if (!failure.empty()) return report(failure, nothing_written);
    }
    mix_stream stream(mix);
    std::optional<stem_files> stems;
    std::optional<mix_with_stems> mix_and_stems;
    block_source* source = &stream;
    if (options.stems) {
        stems.emplace(filename, plan.voices, options.format.stem_layout());
        if (const std::string failure = stems->create(); !failure.empty()) return report(failure, nothing_written);
        if (options.loop)
            if (const std::string failure = stems->loop_whole(mix.frames); !failure.empty())
                return report(failure, nothing_written);
        source = &mix_and_stems.emplace(stream, *stems);
    }

    // The summary describes the 16-bit layout whatever the format: the header is read all the same.
    wav.setLoop(options.loop);
    if (!wav.importSample(*source)) return report(wav.error(), nothing_written);
    std::optional<mix_sound_file> other_format;
    if (options.format.is_default()) {
        if (!wav.saveUnplaced()) return report(wav.error(), nothing_written);
    } else {
        other_format.emplace(filename2, options.format.mix_layout());
        if (const std::string failure = other_format->save_unplaced(*source, mix.frames, options.loop); !failure.empty())
            return report(failure, nothing_written);
    }
    // The files go into place together, the track's first; another run on the same name
    // waits for these renames, so that the names never hold some files of each run.
    const placement_lock placing(filename2);
    if (other_format) {
        if (const std::string failure = other_format->place(); !failure.empty()) return report(failure, nothing_written);
    } else if (!wav.place()) {
        return report(wav.error(), nothing_written);
    }
    std::string failure = midi ? midi->place() : std::string();
    if (failure.empty() && stems) failure = stems->place();
    if (!failure.empty())
        return report(failure, ("the track was written to " + printable(filename2) + ", but not every file asked for.").c_str());
    if (other_format) {
        err << "drumdice: wrote '" << printable(filename2) << "' as " << options.format.mix_layout().label() << ", "
            << other_format->frames() << " frames"
            << (stems ? "; the stems as " + options.format.stem_layout().label() : std::string()) << "." << std::endl;
    }
    return 0;
}

// The kit of a run: the drums' 25 records, and the cymbals' when it plays them.
struct run_kit {
    std::array<sample, kKitFiles> drums;
    std::array<sample_file_report, kKitFiles> drum_reports;
    std::array<sample, kCymbalKitFiles> cymbals;
    std::array<sample_file_report, kCymbalKitFiles> cymbal_reports;
};

// A cymbal's five variant records, variant 1 first; the pedal hi-hat's are the closed hat's
// where the kit lacks any of its own.
std::array<const sample*, 5> cymbal_variants(const run_kit& kit, const run_plan& plan, drum which)
{
    if (is_optional_cymbal(which) &&
        std::find(plan.cymbal_files.begin(), plan.cymbal_files.end(), which) == plan.cymbal_files.end())
        which = stand_in_for(which);
    return cymbal_variants(kit.cymbals, which);
}

int audio_phase(console_input& in, std::ostream& out, std::ostream& err, const run_lines& lines,
                const run_options& options, const run_plan& plan, run_kit& kit, kit_load& loading,
                const std::filesystem::path& kit_folder, std::mt19937& cymbal_draws)
{
    load_kit(kit.drums, kit.drum_reports, loading, kit_folder, out, err, kit.cymbals, kit.cymbal_reports,
             plan.cymbal_files);
    std::array<drum_track, kVoices> tracks;
    const auto track_of = [&](voice v) -> drum_track& { return tracks[static_cast<std::size_t>(v)]; };
    mix_record mix;

    out << "Rendering tracks." << std::flush;
    // The snare renders before the floor tom: that order decides which draws each receives.
    const voice renders[] = {voice::bass, voice::tom1, voice::tom2, voice::snare, voice::floor_tom};
    for (int k = 0; k < 5; ++k) {
        const sample* v = &kit.drums[first_variant(voice_of(renders[k]).strike)];
        render_sample(track_of(renders[k]), lines.of(renders[k]), v[0], v[1], v[2], v[3], v[4],
                      options.swing, dynamics_of(lines, renders[k]));
        if (k < 4) out << "." << std::flush;
    }
    // The cymbals draw from their own generator, the time-keeper before the crash (a styled
    // run's, with their offsets, draw nothing here).
    std::vector<voice> cymbals;
    for (const voice v : plan.voices)
        if (is_cymbal(voice_of(v).strike) && v != voice::crash) cymbals.push_back(v);
    if (options.cymbals) cymbals.push_back(voice::crash);
    for (const voice which : cymbals) {
        const voice_entry& v = voice_of(which);
        render_cymbal(track_of(which), lines.of(which), cymbal_variants(kit, plan, v.strike),
                      cymbal_variants(kit, plan, v.open_strike), cymbal_draws, options.swing,
                      dynamics_of(lines, which));
    }
    out << "done." << std::flush;
    line_break(out);

    std::vector<mix_input> inputs;
    for (const voice v : plan.voices) inputs.push_back({v, &track_of(v)});
    out << "Mixing tracks..." << std::flush;
    if (options.loop) {
        for (const voice v : plan.voices) choke_open_hit_at_the_loop(track_of(v), loop_frames_from_settings());
        mix_looped(mix, std::move(inputs), loop_frames_from_settings());
    }
    else
        mix_samples(mix, std::move(inputs));
    out << "done.";
    line_break(out);

    out << "creating .wav file (" << filename2 << ")...";
    line_break(out);
    const auto wav = std::make_unique<WavFileForIO>();
    if (const int status = write_files(err, *wav, mix, options, plan); status != 0)
        return status;

    const std::unique_ptr<char[]> summary = wav->getSummary();
    char text[300];
    std::snprintf(text, sizeof text, "Summary:\n%s", summary.get());
    out << text;
    line_break(out);
    out << "done.";
    line_break(out);
    if (options.play) {
        // A loop plays twice, so that its join is heard.
        const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO);
        if (play_track(mix, mix.frames, options.loop ? 2 : 1, err, terminal) == playback::stopped)
            return kStoppedByInterrupt;
    }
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
    const std::filesystem::path kit_folder = found.working_directory ? std::filesystem::path() : *found.folder;
    const std::vector<drum> cymbals = cymbals_needed(options.cymbals, options.ride, options.pedal_hat);
    if (const std::vector<std::string> missing = missing_cymbal_files(kit_folder, cymbals); !missing.empty()) {
        err << "drumdice: "
            << missing_cymbals_message(missing,
                                       found.working_directory ? "the kit in this folder" : kit_folder_label(kit_folder),
                                       options.ride, options.pedal_hat)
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
        const run_plan plan = plan_run(options, kit_folder);
        kit_load loading(kit->drums, kit->drum_reports, kit_folder, kit->cymbals, kit->cymbal_reports,
                         plan.cymbal_files);
        const std::string longest_suffix = options.stems
                                               ? stem_files::longest_suffix(plan.voices, options.format.stem_layout())
                                               : options.format.extension();
        Init_Stuff(in, out, err, longest_suffix, options.measure, options.cymbals, options.format.extension());
        const run_lines lines = pattern_phase(out, options, plan, cymbal_draws);
        return audio_phase(in, out, err, lines, options, plan, *kit, loading, kit_folder, cymbal_draws);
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
