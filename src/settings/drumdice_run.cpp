// The run driver: a fixed script of calls whose order fixes the order of the random draws.
#include "settings/drumdice_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "audio/cymbal_kit.h"
#include "audio/kit_folder.h"
#include "audio/kit_loading.h"
#include "audio/loop_fold.h"
#include "audio/mix.h"
#include "audio/render.h"
#include "audio/thread_count.h"
#include "audio/run_kit.h"
#include "kit_tool/drum_options.h"
#include "output/file_capacity.h"
#include "output/onset_file.h"
#include "output/run_files.h"
#include "output/stem_files.h"
#include "patterns/random_composer.h"
#include "patterns/score_printout.h"
#include "play/track_player.h"
#include "score/random_generator.h"
#include "score/score.h"
#include "score/track_plan.h"
#include "settings/init_stuff.h"
#include "settings/key_wait.h"
#include "settings/run_plan.h"
#include "settings/track_settings.h"
#include "styles/song_composer.h"
#include "styles/styled_composer.h"
#include "styles/styles.h"
#include "text/printable.h"
#include "wav/wav_file.h"

namespace {

void line_break(std::ostream& out) { out << '\n' << std::flush; }

// How to give one's own drums the cymbals a kit lacks: drumdice-kit import with every drum's
// option and those of the cymbals whose files are missing, as that command takes them.
std::string import_command(const std::vector<std::string>& missing)
{
    std::string command = "drumdice-kit import DIR";
    const auto add = [&command](std::string_view option) {
        command += ' ';
        command += option;
        command += " FILE...";
    };
    for (const drum_option& o : kDrumOptions) add(o.name);
    for (const drum_option& o : kCymbalOptions) {
        const bool lacked = std::any_of(missing.begin(), missing.end(), [&](const std::string& file) {
            return std::any_of(kCymbalLoadOrder.begin(), kCymbalLoadOrder.end(),
                               [&](const kit_entry& e) { return e.which == o.which && file == e.file_name; });
        });
        if (lacked) add(o.name);
    }
    return command;
}

// The score's strikes bound to the kit. Binding draws nothing: the drums go in the order the
// described run renders them (the snare before the floor tom), a mark after each but the last,
// then the cymbals.
void bind_tracks(std::ostream& out, std::array<drum_track, kVoices>& tracks, const score& composed,
                 const track_plan& plan, const run_kit& kit)
{
    const auto bind = [&](voice which) {
        bind_track(tracks[static_cast<std::size_t>(which)], composed.of(which), voice_variants(kit, plan, which),
                   composed.frames);
    };
    out << "Rendering tracks." << std::flush;
    const voice renders[] = {voice::bass, voice::tom1, voice::tom2, voice::snare, voice::floor_tom};
    for (int k = 0; k < 5; ++k) {
        bind(renders[k]);
        if (k < 4) out << "." << std::flush;
    }
    for (const voice which : plan.voices)
        if (is_cymbal(which)) bind(which);
    out << "done." << std::flush;
    line_break(out);
}

int audio_phase(console_input& in, std::ostream& out, std::ostream& err, const score& composed,
                const run_options& options, const track_plan& plan, run_kit& kit, kit_load& loading,
                const std::filesystem::path& kit_folder, int threads)
{
    finish_loading(kit, loading, kit_folder, out, err, plan.cymbal_files);
    std::array<drum_track, kVoices> tracks;
    bind_tracks(out, tracks, composed, plan, kit);

    std::vector<mix_input> inputs;
    for (const voice v : plan.voices) inputs.push_back({v, &tracks[static_cast<std::size_t>(v)]});
    mix_record mix;
    out << "Mixing tracks..." << std::flush;
    if (plan.loop) {
        for (const voice v : plan.voices) choke_open_hit_at_the_loop(tracks[static_cast<std::size_t>(v)], plan.loop_frames);
        mix_looped(mix, std::move(inputs), plan.loop_frames);
    } else {
        mix_samples(mix, std::move(inputs));
    }
    out << "done.";
    line_break(out);

    // With --format or --rate the line and the Summary are the file's own: ".flac", 48000 Hz.
    out << "creating " << options.format.extension() << " file (" << filename2 << ")...";
    line_break(out);
    const auto wav = std::make_unique<WavFileForIO>();
    file_request files{options.midi, options.stems, options.format, options.onsets, &tracks,
                       [&kit](const sample* record) { return kit_file_name_of(kit, record); }, threads};
    std::string other_summary;
    if (const int status = write_run_files(err, *wav, mix, plan, composed, files, &other_summary); status != 0)
        return status;

    const std::unique_ptr<char[]> summary = wav->getSummary();
    char text[300];
    std::snprintf(text, sizeof text, "Summary:\n%s", other_summary.empty() ? summary.get() : other_summary.c_str());
    out << text;
    line_break(out);
    out << "done.";
    line_break(out);
    if (options.play) {
        // A loop plays twice, so that its join is heard.
        const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO);
        if (play_track(mix, mix.frames, plan.loop ? 2 : 1, err, terminal) == playback::stopped)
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
    track_plan plan = plan_run(options, kit_folder);
    if (const std::vector<std::string> missing = missing_cymbal_files(kit_folder, plan.cymbal_files); !missing.empty()) {
        err << "drumdice: "
            << missing_cymbals_message(missing,
                                       found.working_directory ? "the kit in this folder" : kit_folder_label(kit_folder),
                                       options.ride, options.pedal_hat, !options.form.empty())
            << " To give your own drums cymbals, build a kit of your recordings with '" << import_command(missing)
            << "'. No question was asked and no file was written." << std::endl;
        return 1;
    }
    if (!found.working_directory) err << "drumdice: playing " << kit_folder_label(*found.folder) << "." << std::endl;
    run_srand(seed);
    // The cymbals' own sequence, fixed by the C++ standard for a seed, so that their draws
    // leave the drums' rand() sequence as it is without them.
    std::mt19937 cymbal_draws(seed);
    // The threads the run keeps busy at once, the main one among them. Unless told otherwise,
    // the kit loads on a thread of its own even on one core, while the answers are typed, and
    // on two beside the main one on two cores: a loader waiting on the kernel (reading, the
    // pages of its channels) leaves its core to another, and a styled minute took a sixth
    // less so.
    const int threads = run_threads(options.threads);
    const int loaders = options.threads > 0 ? threads - 1 : std::max(threads - 1, std::min(threads, 2));
    try {
        // The kit loads on other threads while the questions are answered and the patterns
        // made and printed; nothing is shown of it until its turn comes.
        const auto kit = std::make_unique<run_kit>();
        kit_load loading(kit->drums, kit->drum_reports, kit_folder, kit->cymbals, kit->cymbal_reports,
                         plan.cymbal_files, {loaders, plan.styled()});
        std::string longest_suffix = options.stems
                                         ? stem_files::longest_suffix(plan.voices, options.format.stem_layout())
                                         : options.format.extension();
        if (options.onsets && longest_suffix.size() < std::string_view(kOnsetsSuffix).size())
            longest_suffix = kOnsetsSuffix;
        Init_Stuff(in, out, err, longest_suffix, options.measure, options.cymbals, options.format.extension(),
                   run_capacity(options.format, options.stems, options.form), form_measures(plan.form));
        plan.take_answers(track_answers::from_settings());
        if (plan.styled())
            if (const std::string note = tempo_note(*plan.style, plan.answers.bpm); !note.empty())
                err << "drumdice: note: " << note << std::endl;
        const score composed = plan.song()     ? compose_song(plan, cymbal_draws)
                               : plan.styled() ? compose_styled(plan, cymbal_draws)
                                               : compose_random(plan, cymbal_draws);
        print_rows(out, composed);
        out << "done.";
        line_break(out);
        return audio_phase(in, out, err, composed, options, plan, *kit, loading, kit_folder, threads);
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
