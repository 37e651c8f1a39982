// The run driver: a fixed script of calls whose order fixes the order of the random draws.
#include "settings/drumdice_run.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "audio/drum_kit.h"
#include "audio/kit_problems.h"
#include "audio/mix.h"
#include "audio/render.h"
#include "audio/sample.h"
#include "audio/sample_file.h"
#include "patterns/pattern.h"
#include "settings/init_stuff.h"
#include "settings/key_wait.h"
#include "settings/track_settings.h"
#include "wav/wav_file.h"

namespace {

void line_break(std::ostream& out) { out << '\n' << std::flush; }

struct drum_patterns {
    pattern bass, tom1, tom2, floor_tom, snare;
};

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

struct drum_lines {
    pattern bass, tom1, tom2, floor_tom, snare;
};

// Patterns: created full, thinned, ruled, printed, laid out. Draws only in thin_out and
// two_hand_rule.
drum_lines pattern_phase(std::ostream& out)
{
    const std::size_t slots = static_cast<std::size_t>(Number_of_Measures) * 8;
    drum_patterns phrase{pattern(slots, 'A'), pattern(slots, 'B'), pattern(slots, 'C'), pattern(slots, 'D'),
                         pattern(slots, 'E')};
    drum_patterns fill{pattern(slots, 'A'), pattern(slots, 'B'), pattern(slots, 'C'), pattern(slots, 'D'),
                       pattern(slots, 'E')};
    const std::size_t line_slots = static_cast<std::size_t>(track_length);
    drum_lines lines{pattern(line_slots, kRest), pattern(line_slots, kRest), pattern(line_slots, kRest),
                     pattern(line_slots, kRest), pattern(line_slots, kRest)};

    clear_odds(phrase.bass);
    clear_odds(fill.bass);
    for (drum_patterns* p : {&phrase, &fill}) {
        thin_out(p->bass, Density_Bass);
        thin_out(p->tom1, Density_Toms);
        thin_out(p->tom2, Density_Toms);
        thin_out(p->floor_tom, Density_Toms);
        thin_out(p->snare, Density_Snare);
    }
    two_hand_rule(phrase.tom1, phrase.tom2, phrase.floor_tom, phrase.snare);
    two_hand_rule(fill.tom1, fill.tom2, fill.floor_tom, fill.snare);

    line_break(out);
    print_patterns(out, phrase);
    line_break(out);
    out << "Fill data:";
    line_break(out);
    print_patterns(out, fill);
    line_break(out);
    line_break(out);

    out << "Building completed drum lines......" << std::flush;
    build_drum_line(lines.bass, phrase.bass, fill.bass);
    build_drum_line(lines.tom1, phrase.tom1, fill.tom1);
    build_drum_line(lines.tom2, phrase.tom2, fill.tom2);
    build_drum_line(lines.floor_tom, phrase.floor_tom, fill.floor_tom);
    build_drum_line(lines.snare, phrase.snare, fill.snare);
    out << "done.";
    line_break(out);
    return lines;
}

// The 25 variant records in load order, with a line on err for every file with a problem.
std::array<sample, kKitFiles> load_kit(std::ostream& out, std::ostream& err)
{
    std::array<sample, kKitFiles> kit;
    std::vector<std::string> problems;
    int opened = 0;
    out << "Loading drum samples." << std::flush;
    for (int k = 0; k < kKitFiles; ++k) {
        const char* name = kKitLoadOrder[k].file_name;
        const sample_file_report report = load_sample(kit[k], name);
        opened += report.opened;
        for (const std::string& problem : sample_file_problems(report, kit[k]))
            problems.push_back(std::string("drumdice: kit file '") + name + "' " + problem + ".");
        if (k % 5 == 4) out << (k == kKitFiles - 1 ? ".done." : ".") << std::flush;
    }
    line_break(out);

    if (opened == 0) {
        err << "drumdice: none of the 25 kit files could be opened in this folder, so the track is silent; "
               "make a kit here with 'drumdice-kit synth .' or run drumdice in a folder that holds one."
            << std::endl;
    } else {
        for (const std::string& problem : problems) err << problem << '\n';
        if (!problems.empty())
            err << "drumdice: check the kit with 'drumdice-kit check', or make a new one with 'drumdice-kit synth DIR'."
                << '\n';
        err << std::flush;
    }
    return kit;
}

// Index of a drum's first variant in the load order.
int first_variant(drum which)
{
    for (int k = 0; k < kKitFiles; ++k)
        if (kKitLoadOrder[k].which == which) return k;
    return 0;
}

int audio_phase(console_input& in, std::ostream& out, std::ostream& err, const drum_lines& lines)
{
    const std::array<sample, kKitFiles> kit = load_kit(out, err);
    sample bass_track, tom1_track, tom2_track, floor_track, snare_track, mix;
    const auto wav = std::make_unique<WavFileForIO>();

    out << "Rendering tracks." << std::flush;
    // The snare renders before the floor tom: that order decides which draws each receives.
    const struct {
        sample& track;
        const pattern& line;
        drum which;
    } renders[] = {{bass_track, lines.bass, drum::bass},
                   {tom1_track, lines.tom1, drum::tom1},
                   {tom2_track, lines.tom2, drum::tom2},
                   {snare_track, lines.snare, drum::snare},
                   {floor_track, lines.floor_tom, drum::floor_tom}};
    for (int k = 0; k < 5; ++k) {
        const sample* v = &kit[first_variant(renders[k].which)];
        render_sample(renders[k].track, renders[k].line, v[0], v[1], v[2], v[3], v[4]);
        out << (k == 4 ? "done." : ".") << std::flush;
    }
    line_break(out);

    out << "Mixing tracks..." << std::flush;
    mix_samples(mix, bass_track, tom1_track, tom2_track, floor_track, snare_track);
    out << "done.";
    line_break(out);

    out << "creating .wav file (" << filename2 << ")...";
    line_break(out);
    if (!wav->importSample(mix) || !wav->save()) {
        err << "drumdice: " << wav->error() << "; no WAV file was written, and an earlier file of that name is unchanged."
            << std::endl;
        return 1;
    }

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

int run_drumdice(console_input& in, std::ostream& out, std::ostream& err, unsigned seed, const run_limits& limits)
{
    std::srand(seed);
    try {
        Init_Stuff(in, out, err, limits);
        const drum_lines lines = pattern_phase(out);
        return audio_phase(in, out, err, lines);
    } catch (const input_ended& e) {
        out << std::flush;
        err << "\ndrumdice: " << e.what() << std::endl;
        return 1;
    } catch (const std::bad_alloc&) {
        out << std::flush;
        err << "\ndrumdice: out of memory; answer with a shorter track (fewer measures or repetitions)." << std::endl;
        return 1;
    }
}
