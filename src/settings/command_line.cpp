// The options, parsed with CLI11. Its own messages name the option; ours add where to look.
#include "settings/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "score/voices.h"
#include "text/ascii_case.h"
#include "settings/run_limits.h"
#include "text/decimal_digits.h"
#include "text/printable.h"
#include "text/word_list.h"

#ifndef DRUMDICE_VERSION
#define DRUMDICE_VERSION "0.0.0"
#endif

std::optional<std::uint32_t> seed_from_text(std::string_view text)
{
    const std::optional<std::uint64_t> value = decimal_digits(text, 4294967295u);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::vector<song_section> form_from_text(const std::string& text)
{
    // A form's file is a few lines: more than this is not one, and is not read whole into memory.
    constexpr std::streamsize kMostFormFileBytes = 1 << 20;
    std::string written = text;
    const bool in_file = !text.empty() && text[0] == '@';
    if (in_file) {
        const std::string path = text.substr(1);
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw CLI::ValidationError("--form", "cannot read the form's file " + quoted_path(path) + ": " +
                                                     std::strerror(errno) + "; give @ and the path of a text file");
        written.assign(static_cast<std::size_t>(kMostFormFileBytes) + 1, '\0');
        file.read(written.data(), kMostFormFileBytes + 1);
        if (file.bad())
            throw CLI::ValidationError("--form", "cannot read the form's file " + quoted_path(path) + ": " +
                                                     std::strerror(errno));
        written.resize(static_cast<std::size_t>(file.gcount()));
        if (written.size() > static_cast<std::size_t>(kMostFormFileBytes))
            throw CLI::ValidationError("--form", "the form's file " + quoted_path(path) +
                                                     " is larger than 1 MiB: it is not a form; give a file of "
                                                     "sections, one a line");
        // Windows editors open a UTF-8 text with its byte order mark, which is no part of the form.
        if (written.starts_with("\xEF\xBB\xBF")) written.erase(0, 3);
        const parsed_form form = parse_form(written, true);
        if (!form.problem.empty())
            throw CLI::ValidationError("--form", "in " + quoted_path(path) + ", " + form.problem);
        return form.sections;
    }
    const parsed_form form = parse_form(written);
    if (!form.problem.empty()) throw CLI::ValidationError("--form", form.problem);
    return form.sections;
}

void apply_form(run_options& options, const std::string& text)
{
    options.form = form_from_text(text);
    if (!options.groove.learned())
        throw CLI::ValidationError("--form", "needs a learned --style such as rock: the sections play the style's "
                                             "grooves and fills, which --style random has none of");
    if (options.loop)
        throw CLI::ValidationError("--form", "cannot be used with --loop: a song runs from its first section to "
                                             "its closing hit, where a loop has no end");
    options.cymbals = true;
    options.pedal_hat = true;
    if (const std::string problem = form_size_problem(500, form_measures(options.form), options.measure,
                                                      run_capacity(options.format, options.stems, options.form));
        !problem.empty())
        throw CLI::ValidationError("--form", "even at the fastest tempo, " + problem + "; give fewer measures");
}

namespace {

// Digits with at most one decimal point, from lowest to highest: no sign, exponent,
// hexadecimal, inf or nan.
std::optional<double> decimal_between(std::string_view text, double lowest, double highest)
{
    if (text.empty() || text.size() > 32 || text == ".") return std::nullopt;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point)
            point = true;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    double value = 0.0;
    // from_chars reads the point whatever the locale says.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ptr != text.data() + text.size() ||
        value < lowest || value > highest)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> parse_swing(std::string_view text) { return decimal_between(text, 50.0, 75.0); }

std::optional<double> parse_humanize(std::string_view text) { return decimal_between(text, 0.0, 200.0); }

std::optional<int> parse_threads(std::string_view text)
{
    // Digits only, as for --seed.
    const std::optional<std::uint64_t> value = decimal_digits(text, kMostThreads);
    if (!value || *value < 1) return std::nullopt;
    return static_cast<int>(*value);
}

namespace {

// Items as a sentence lists them: "a and b", "a, b and c"; with the serial comma "a, b, and c".
std::string word_list(const std::vector<std::string>& items, std::string_view last, bool serial_comma = false)
{
    return listed(items, std::string(serial_comma && items.size() > 2 ? ", " : " ") + std::string(last) + " ");
}

// Items with a bar between: an option's value as --help shows it, "wav|wav24|flac".
std::string bar_list(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "|") + item;
    return text;
}

// The names of --format's rows, and --help's words for each: "NAME.wav as wav (16 bits, the
// default)", the file's name left out where it is the one of the row before.
std::vector<std::string> format_names()
{
    std::vector<std::string> names;
    for (const format_row& row : sound_formats()) names.emplace_back(row.name);
    return names;
}

std::vector<std::string> format_choices()
{
    std::vector<std::string> choices;
    std::string_view extension;
    for (const format_row& row : sound_formats()) {
        const std::string file = extension == row.extension ? "" : "NAME" + std::string(row.extension) + " as ";
        choices.push_back(file + std::string(row.name) + " (" + std::string(row.help) + ")");
        extension = row.extension;
    }
    return choices;
}

// The names of --rate's rows, and --help's words for each: "44100 (the default)".
std::vector<std::string> rate_names()
{
    std::vector<std::string> names;
    for (const rate_row& row : sound_rates()) names.push_back(row.name());
    return names;
}

std::vector<std::string> rate_choices()
{
    std::vector<std::string> choices;
    for (const rate_row& row : sound_rates())
        choices.push_back(row.name() + (row.help.empty() ? "" : " (" + std::string(row.help) + ")"));
    return choices;
}

// An option that takes one value, given more than once, said in words ("--swing was given
// twice: 60 and 70; give it once"); otherwise the parser's own message.
std::string given_more_than_once(std::initializer_list<const CLI::Option*> options, const std::string& message)
{
    for (const CLI::Option* option : options) {
        const std::vector<std::string>& values = option->results();
        if (values.size() < 2) continue;
        std::vector<std::string> shown;
        for (const std::string& value : values) shown.push_back(printable(value, 40));
        return option->get_name() + " was given " +
               (values.size() == 2 ? std::string("twice") : std::to_string(values.size()) + " times") + ": " +
               word_list(shown, "and") + "; give it once";
    }
    return message;
}

// Refuses a value that parse does not take: the value, shown safely, then why.
template <class Parse>
CLI::Validator value_check(Parse parse, std::string why, std::string name)
{
    return CLI::Validator(
        [parse, why](std::string& text) {
            return parse(text) ? std::string() : "'" + printable(text, 40) + "' " + why;
        },
        "", std::move(name));
}

// The stems of the voices of a role, as --help names them: "NAME-kick.wav".
std::vector<std::string> stems_of(voice_role role)
{
    std::vector<std::string> names;
    for (const voice_entry& v : kVoiceTable)
        if (v.role == role) names.push_back("NAME-" + std::string(v.stem_name) + ".wav");
    return names;
}

// --stems in --help: every stem a run may write, from the voice table, with the options that add
// them. The time-keepers are the hi-hat, and the ride that --ride plays in its place.
std::string stems_help()
{
    const std::vector<std::string> keepers = stems_of(voice_role::time_keeper);
    return "Also write each voice alone, with its mix gains, as 32-bit float stereo: " +
           word_list(stems_of(voice_role::drum), "and") + "; with --cymbals also " + keepers.front() + " (" +
           keepers.back() + " with --ride) and " + word_list(stems_of(voice_role::crash), "and") +
           "; with a learned --style and --cymbals, " + keepers.back() + " where the kit has the ride and " +
           word_list(stems_of(voice_role::foot), "and") + " too: up to " + std::to_string(kVoices) + " stems";
}

// What the command line gives as text, and the options that took it, until it is resolved.
struct given_text {
    std::string seed, kit, swing, meter, style, humanize, format, rate, threads, form;
    CLI::Option* seed_option = nullptr;
    CLI::Option* threads_option = nullptr;
    CLI::Option* kit_option = nullptr;
    CLI::Option* swing_option = nullptr;
    CLI::Option* meter_option = nullptr;
    CLI::Option* style_option = nullptr;
    CLI::Option* humanize_option = nullptr;
    CLI::Option* format_option = nullptr;
    CLI::Option* rate_option = nullptr;
    CLI::Option* form_option = nullptr;
};

// --seed, --midi, --stems, --onsets, --kit and --threads.
void add_run_options(CLI::App& app, run_options& options, given_text& given)
{
    given.seed_option =
        app.add_option("--seed", given.seed,
                       "Seed the random generator with N instead of the clock: the run a start at second N "
                       "would make, the same track again for the same answers and kit")
            ->type_name("N")
            ->check(CLI::Validator(
                [](const std::string& text) {
                    return seed_from_text(text) ? std::string()
                                                : "\"" + printable(text) + "\" is not a whole number from 0 to 4294967295";
                },
                ""));
    app.add_flag("--midi", options.midi,
                 "Also write NAME.mid: the strikes as General MIDI drum notes, a track per drum (and per cymbal)");
    app.add_flag("--stems", options.stems, stems_help());
    app.add_flag("--onsets", options.onsets,
                 "Also write NAME.onsets.csv: a line per strike with the frame of the track's file where its "
                 "sound starts, that time in seconds, the voice, its MIDI key, its velocity and the kit file "
                 "played, as labels for a transcription data set");
    given.kit_option = app.add_option("--kit", given.kit,
                   "Play the kit in the folder DIR instead of looking for one; the files written still go "
                   "where their names say, from the working directory")
        ->type_name("DIR");
    given.threads_option =
        app.add_option("--threads", given.threads,
                       "Use at most N threads at once (1: the main one alone), as when running one drumdice a "
                       "core; by default as many as make the run faster, up to the cores it may use. The files "
                       "are the same at any N")
            ->type_name("N")
            ->check(value_check(parse_threads,
                                "is not a thread count; give a whole number from 1 to " + std::to_string(kMostThreads),
                                "THREADS"));
}

// --swing, --meter, --loop, --style and --humanize.
void add_groove_options(CLI::App& app, run_options& options, given_text& given)
{
    given.swing_option =
        app.add_option("--swing", given.swing,
                       "Swing the eighths: P (50 to 75, a decimal allowed) is the share of each beat its first "
                       "eighth takes; 50 is straight, 66.7 a triplet feel, 75 a dotted eighth and a sixteenth. Not with a "
                       "meter in eighths, which swings already")
            ->type_name("P")
            ->check(value_check(parse_swing, "is not a swing from 50 to 75; give one such as 60 or 66.7", "SWING"));
    given.meter_option = app.add_option("--meter", given.meter,
                   "Play in the meter N/4 (N from 1 to 15) or N/8 (N one of 3, 5, 6, 7, 9, 12) instead of 4/4; "
                   "the third question asks for measures of that meter")
        ->type_name("N/4|N/8")
        ->check(value_check(parse_meter,
                            "is not a meter drumdice plays; give N/4 with N from 1 to 15, or N/8 with N one of 3, 5, "
                            "6, 7, 9, 12",
                            "METER"));
    app.add_flag("--loop", options.loop,
                 "Write files that loop seamlessly: exactly the length of the measures, with what rings past the "
                 "end mixed onto the start, and a loop that samplers and DAWs follow by themselves");

    given.style_option = app.add_option("--style", given.style,
                   "Groove as a genre's drummers do: NAME is one of " + style_names() +
                   ". random (the default) thins every slot alike. The others are learned from human "
                   "drumming (the Groove MIDI Dataset): on a grid of sixteenths, their strikes, velocities "
                   "and timing are drawn from what the style's drummers play, a density of 1 plays the "
                   "backbone, 50 a typical measure and 100 a busy one, and the toms play in fills and where "
                   "the style's grooves use them. Each measure follows on from the one before as the "
                   "style's drummers' do, so the printed rows are the phrase's first play. "
                   "With --cymbals the hi-hat, the ride (where the kit has it) and the foot's hi-hat play "
                   "where the style's drummers play them, keeping time in every measure, and the crash "
                   "lands after a fill and on other downbeats as often as they crash there. shuffle and "
                   "jazz swing as their drummers do unless --swing is given, and not with a meter in "
                   "eighths. The styles' drummers played at these tempos (beats a minute; a tempo outside "
                   "gets a note): " + style_tempos())
        ->type_name("NAME")
        ->check(value_check(parse_style, "is not a style; give one of " + style_names(), "STYLE"));
    given.humanize_option =
        app.add_option("--humanize", given.humanize,
                       "With a learned --style: how far each strike strays from its place on the grid (or the "
                       "swing) and from its place's mean velocity, in percent of what the style's drummers "
                       "play (0 to 200, a decimal allowed; 100 is the default). 0 plays every strike on its "
                       "place at its mean velocity, as against a click; 200 twice as loose. The strikes "
                       "themselves stay the same")
            ->type_name("PERCENT")
            ->check(value_check(parse_humanize, "is not a humanize amount from 0 to 200; give one such as 50",
                                "HUMANIZE"));
    given.form_option =
        app.add_option("--form", given.form,
                       "With a learned --style, play a song of these sections in turn instead of the answers' "
                       "phrases: FORM is sections separated by commas, each a kind (" + section_kind_names() +
                       "), its measures and any of the words " + section_words() +
                       " and +N or -N, as in \"count-in 1, intro 4, verse 8, chorus 8 ride, verse 8 -10, "
                       "breakdown 4 kick hat, chorus 8, ending 2\"; @FILE reads them from a file, one a line, "
                       "'#' starting a comment. Plays the cymbals (as --cymbals), asks the name, the tempo and "
                       "the densities, and marks each section in the MIDI file and the WAV files. Not with --loop")
            ->type_name("FORM|@FILE");
}

// --format, --rate and --play.
void add_sound_options(CLI::App& app, run_options& options, given_text& given)
{
    given.format_option =
        app.add_option("--format", given.format, "Write " + word_list(format_choices(), "or", true))
            ->type_name(bar_list(format_names()))
            ->check(value_check(find_format, "is not a format drumdice writes; give " + word_list(format_names(), "or"),
                                "FORMAT"));
    given.rate_option =
        app.add_option("--rate", given.rate,
                       "Write the audio files at " + word_list(rate_choices(), "or", true) +
                           " frames a second, resampled from the mix at " + std::to_string(kMixRate) +
                           "; the MIDI file is the same at either. Not with --loop")
            ->type_name(bar_list(rate_names()))
            ->check(value_check(find_rate, "is not a rate drumdice writes; give " + word_list(rate_names(), "or"),
                                "RATE"));

    app.add_flag("--play", options.play,
                 "Once the files are written, play the track through the desktop's sound server (PipeWire or "
                 "PulseAudio), a loop twice over; Ctrl-C stops it and keeps the files");
}

// --cymbals and --ride.
void add_cymbal_options(CLI::App& app, run_options& options)
{
    app.add_flag("--cymbals", options.cymbals,
                 "Also play a hi-hat that keeps time and a crash on each new section (with a learned --style, "
                 "where its drummers crash), and ask a ninth question, the hi-hat's density; the kit needs the "
                 "cymbal files (drumdice-kit synth DIR writes them, drumdice-kit import DIR builds them from your "
                 "recordings)");
    app.add_flag("--ride", options.ride, "With --cymbals (or --form): keep time on the ride instead of the hi-hat");
}

// The options as parsed, resolved into the run's: the meter and the style, a style's grid, feet
// and swing, the format and the rate, and the rules between them. Throws CLI::ValidationError
// for options that cannot go together.
void resolve(run_options& options, const given_text& given)
{
    if (options.ride && !options.cymbals && !*given.form_option)
        throw CLI::ValidationError("--ride requires --cymbals: the ride is one of the cymbals; add --cymbals");
    if (!given.meter.empty()) options.measure = *parse_meter(given.meter);
    if (!given.style.empty()) options.groove = *parse_style(given.style);
    // A learned style grooves on sixteenths, and its drummers' feet play the hi-hat.
    options.measure.sixteenths = options.groove.learned();
    options.pedal_hat = options.groove.learned() && options.cymbals;
    if (const std::optional<double> swing = style_swing(options.groove)) {
        if (options.measure.unit == 8)
            throw CLI::ValidationError("--style", "cannot be " + std::string(style_name(options.groove)) +
                                                      " with --meter " + options.measure.label() +
                                                      ": a meter in eighths already swings");
        if (!*given.swing_option) options.swing = *swing;
    }
    if (*given.format_option) options.format.kind = find_format(given.format);
    if (*given.rate_option) options.format.rate = find_rate(given.rate)->rate;
    if (*given.form_option) apply_form(options, given.form);
    // A loop keeps a whole number of frames only at the rate the track is made at: it is
    // refused there rather than silently lost.
    if (options.loop && options.format.rate != kMixRate)
        throw CLI::ValidationError("--loop", "cannot be used with --rate " + given.rate +
                                                 ": resampling a loop would not keep a whole number of "
                                                 "frames; write it at 44100 and let the DAW resample it");
    if (*given.swing_option) {
        options.swing = *parse_swing(given.swing);
        if (options.measure.unit == 8)
            throw CLI::ValidationError("--swing", "cannot be used with --meter " + options.measure.label() +
                                                      ": a meter in eighths already swings");
    }
    if (*given.humanize_option) {
        if (!options.groove.learned())
            throw CLI::ValidationError("--humanize", "needs a learned --style such as rock: without one, or with "
                                                     "--style random, each strike moves by drumdice's own timing "
                                                     "jitter, not by drummers' timing and dynamics, so there is "
                                                     "nothing to humanize");
        options.humanize = *parse_humanize(given.humanize);
    }
    if (*given.seed_option) options.seed = seed_from_text(given.seed);
    if (*given.kit_option) options.kit = given.kit;
    if (*given.threads_option) options.threads = *parse_threads(given.threads);
}

// The words a user may try as an option for an answer ("--tempo"), and the questions that take it.
struct answer_word {
    std::vector<std::string_view> words;
    const char* what;  // "the tempo is", "the densities are"
    int first, last;   // the questions, counted from 1
};

const std::vector<answer_word>& answer_words()
{
    static const std::vector<answer_word> table = {
        {{"name", "file", "filename", "output"}, "the file's name is", 1, 1},
        {{"tempo", "bpm"}, "the tempo is", 2, 2},
        {{"measures", "bars"}, "the number of measures is", 3, 3},
        {{"reps", "repeats", "repetitions"}, "the repetitions are", 4, 5},
        {{"density", "densities"}, "the densities are", 6, 9},
        {{"bass", "kick"}, "the bass drums' density is", 6, 6},
        {{"toms"}, "the toms' density is", 7, 7},
        {{"snare", "snares"}, "the snares' density is", 8, 8},
        {{"hihat", "hihats", "hats", "hi-hat"}, "the hi-hats' density is", 9, 9},
    };
    return table;
}

std::string ordinal(int n)
{
    static const char* const words[] = {"first", "second", "third", "fourth", "fifth",
                                        "sixth", "seventh", "eighth", "ninth"};
    return words[n - 1];
}

// What the run says of an option that names an answer ("--tempo is not an option: the tempo is
// the second question drumdice asks"), or nothing for any other.
std::optional<std::string> answer_option_message(const std::string& arg)
{
    if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
    const std::string option = arg.substr(0, arg.find('='));
    const std::size_t name = option.find_first_not_of('-');
    if (name == std::string::npos) return std::nullopt;
    const std::string word = ascii_lower(option.substr(name));
    for (const answer_word& row : answer_words()) {
        if (std::find(row.words.begin(), row.words.end(), word) == row.words.end()) continue;
        const std::string which = row.first == row.last ? "the " + ordinal(row.first) + " question"
                                                        : "the " + ordinal(row.first) + " to " + ordinal(row.last) +
                                                              " questions";
        const std::string cymbals = row.first == 9  ? " with --cymbals"
                                    : row.last == 9 ? " (the ninth with --cymbals)"
                                                    : "";
        return printable(option, 40) + " is not an option: " + row.what + " " + which + " drumdice asks" + cymbals +
               ".";
    }
    return std::nullopt;
}

// The arguments left over, said in words: an option that names an answer as a question, the
// value after it as its own, then the rest as the parser says them; where any was an answer,
// how to give the answers.
std::string extras_message(const std::vector<std::string>& extras, const std::string& parser_says)
{
    std::vector<std::string> lines;
    std::vector<std::string> others;
    bool answers = false;
    for (std::size_t k = 0; k < extras.size(); ++k) {
        if (const std::optional<std::string> said = answer_option_message(extras[k])) {
            lines.push_back(*said);
            answers = true;
            // "--tempo 120": the 120 is the answer it was meant to give.
            if (extras[k].find('=') == std::string::npos && k + 1 < extras.size() && extras[k + 1][0] != '-') ++k;
            continue;
        }
        if (extras[k].empty() || extras[k][0] != '-') answers = true;
        others.push_back(printable(extras[k], 40));
    }
    if (lines.empty() && !answers) return parser_says;
    if (!others.empty())
        lines.push_back(std::string(others.size() == 1 ? "this argument was" : "these arguments were") +
                        " not expected: " + listed(others, " and ") +
                        (answers ? "; drumdice takes its answers from the questions it asks" : "") + ".");
    lines.push_back("answer the questions when asked, or pipe the answers in, several numbers to a line: "
                    "printf 'beat\\n120 4 3 2 60 50 50\\n' | drumdice");
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\ndrumdice: ") + line;
    return text;
}

}  // namespace

command_line parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app("drumdice composes a random drum track from your answers to eight questions and writes it as "
                 "a 16-bit stereo WAV file (44100 Hz), NAME.wav, where NAME is the first answer. It plays the "
                 "25 kit files in the working directory or, when it holds none, in drumdice/kit under "
                 "$XDG_DATA_HOME (~/.local/share) or a folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share); "
                 "drumdice-kit makes them.",
                 "drumdice");
    app.footer("Answers may be piped in, several numbers to a line: printf 'beat\\n120 4 3 2 60 50 50\\n' | drumdice\n"
               "drumdice batch MANIFEST.csv --out DIR renders a manifest of runs ('drumdice batch --help').");
    app.set_version_flag("--version", "drumdice " DRUMDICE_VERSION, "Print the version and exit");

    run_options options;
    given_text given;
    add_run_options(app, options, given);
    add_groove_options(app, options, given);
    add_sound_options(app, options, given);
    add_cymbal_options(app, options);

    command_line result;
    try {
        app.parse(argc, argv);
        resolve(options, given);
    } catch (const CLI::CallForHelp&) {
        out << app.help() << std::flush;
        return result;
    } catch (const CLI::CallForVersion&) {
        out << "drumdice " DRUMDICE_VERSION << std::endl;
        return result;
    } catch (const CLI::ExtrasError& e) {
        err << "drumdice: " << extras_message(app.remaining(), e.what()) << "\nRun 'drumdice --help' for the options."
            << std::endl;
        result.exit_status = 2;
        return result;
    } catch (const CLI::ParseError& e) {
        err << "drumdice: "
            << given_more_than_once({given.seed_option, given.kit_option, given.swing_option, given.meter_option,
                                      given.style_option, given.humanize_option, given.format_option,
                                      given.rate_option, given.threads_option, given.form_option},
                                     e.what())
            << "\nRun 'drumdice --help' for the options." << std::endl;
        result.exit_status = 2;
        return result;
    }
    result.run = options;
    return result;
}
