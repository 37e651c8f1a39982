// The commands. CLI11 splits the arguments; mistakes in them are reported, in this tool's own
// words, before anything is read or written.
#include "kit_tool/kit_command_line.h"

#include <CLI/CLI.hpp>
#include <array>
#include <new>
#include <optional>
#include <string_view>

#include "score/drum_kit.h"
#include "audio/kit_folder.h"
#include "kit_tool/drum_options.h"
#include "kit_tool/kit_check.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/kit_help.h"
#include "kit_tool/kit_import.h"
#include "kit_tool/kit_writer.h"
#include "kit_tool/sound_report.h"
#include "kit_tool/library/library_importers.h"
#include "kit_tool/library/library_kit.h"
#include "kit_tool/synth/kit_synth.h"
#include "text/printable.h"

namespace {

// Opens each message sent to err, and is the name given to CLI11.
constexpr std::string_view kProgram = "drumdice-kit";

// Returns the exit status, so a caller can report a mistake and leave in one return statement. It
// adds the line break after the problem itself.
int usage_error(std::ostream& err, const std::string& problem, std::string_view usage)
{
    err << kProgram << ": " << problem << '\n' << usage << std::flush;
    return kExitUsage;
}

// What one command's arguments came to. CLI11's own help is off: each command prints this
// tool's help text, and asking for it anywhere among the arguments wins over any mistake.
// Unknown options are kept aside rather than thrown, so that the message can name them.
struct command_arguments {
    // Owned by the CLI::App that add_command was given, so it is valid only as long as that one
    // lives, and null until add_command has run.
    CLI::App* app = nullptr;
    bool help = false;
    std::vector<std::string> operands;
    // Each drum and cymbal option's values, by the enum value of drum. An option given
    // without a value leaves one empty string, which tells it apart from an option not given.
    std::array<std::vector<std::string>, kKitVoices> drums;

    // True for an option given without a value too, because of its one empty string. Together with
    // an empty values() this is how the commands detect a missing value: "--kick" alone leaves
    // {""}, so named() is true and values() is empty.
    bool named(drum which) const { return !drums[static_cast<std::size_t>(which)].empty(); }
    std::vector<std::string> values(drum which) const
    {
        std::vector<std::string> given;
        for (const std::string& v : drums[static_cast<std::size_t>(which)])
            if (!v.empty()) given.push_back(v);
        return given;
    }
    // The first argument that looked like an option this command does not have.
    std::optional<std::string> unknown_option() const
    {
        // The operands option takes any number of bare words, so what is left over here is what
        // CLI11 read as an option and could not match.
        const std::vector<std::string> rest = app->remaining();
        if (rest.empty()) return std::nullopt;
        return rest.front();
    }
};

// Binds the options to the fields of args by reference: CLI11 writes into them during the parse,
// so args must stay where it is and outlive it.
void add_command(CLI::App& tool, command_arguments& args, const std::string& name)
{
    args.app = tool.add_subcommand(name);
    // Clears CLI11's help flag first, so that the names -h and --help are free for the flag bound
    // below.
    args.app->set_help_flag();
    // Without this an unknown option would make the parse throw, and unknown_option() would have
    // nothing to name.
    args.app->allow_extras();
    args.app->add_flag("-h,--help", args.help);
    // A positional without a limit; each command judges the number of operands itself and words
    // the complaint.
    args.app->add_option("operands", args.operands);
}

// Each drum option takes up to max_values values, or none, so that a missing value gets this
// tool's own message; import allows any number, so that too many are reported with their count.
void add_drum_options(command_arguments& args, int max_values)
{
    // With many values allowed, an option takes all the bare words that follow it: "--kick a.wav
    // b.wav" gives the kick two. With a maximum of one it takes a single word, and the next bare
    // word is an operand again.
    for (const drum_option& o : kVoiceOptions)
        args.app->add_option(std::string(o.name), args.drums[static_cast<std::size_t>(o.which)])
            ->expected(0, max_values)
            ->allow_extra_args(max_values > 1);
}

int synth_command(const command_arguments& args, std::ostream& out, std::ostream& err)
{
    if (args.help) {
        out << kSynthHelp << std::flush;
        return kExitSuccess;
    }
    // Asked before the operands are counted, because the value of an unknown option lands among
    // them: "synth --loud 3 kit" leaves the operands 3 and kit, and the message should name --loud
    // rather than complain of two folders.
    if (const std::optional<std::string> option = args.unknown_option())
        return usage_error(err, "synth has no option '" + printable(*option) + "'.", kSynthUsage);
    if (args.operands.empty())
        return usage_error(err, "name the folder to write the kit into, e.g. 'drumdice-kit synth kit'.", kSynthUsage);
    if (args.operands.size() > 1)
        return usage_error(err, "synth takes one folder, not " + std::to_string(args.operands.size()) + ".",
                           kSynthUsage);

    const std::filesystem::path folder = args.operands[0];
    // Comes before the synthesis, so if the folder cannot be prepared and this throws, no sound is
    // made and nothing is written. Failures in any of these calls leave as exceptions for
    // run_kit_command, so the line below is printed only after write_kit has returned.
    prepare_kit_folder(folder);
    write_kit(folder, synthesise_kit());
    out << "Wrote the " << kAllKitFiles << " kit files to '" << printable_path(folder) << "'.\n" << std::flush;
    return kExitSuccess;
}

int import_command(const command_arguments& args, std::ostream& out, std::ostream& err)
{
    if (args.help) {
        out << kImportHelp << std::flush;
        return kExitSuccess;
    }
    if (const std::optional<std::string> option = args.unknown_option())
        return usage_error(
            err, "import has no option '" + printable(*option) + "'; the drums are --kick, --snare, --tom1, --tom2 and "
                 "--floor, the cymbals --hihat-closed, --hihat-open, --crash, --ride and --hihat-pedal.",
            kImportUsage);
    if (args.operands.empty())
        return usage_error(err, "name the kit folder first, then each drum's recordings.", kImportUsage);
    // A drum option takes the bare words after it, so a second operand normally stands in front of
    // the first one. In "import kit hit.wav --kick a.wav" the operands are kit and hit.wav, and
    // hit.wav is the one named.
    if (args.operands.size() > 1)
        return usage_error(err,
                           "'" + printable(args.operands[1]) +
                               "' comes before any drum option; put --kick, --snare, --tom1, "
                               "--tom2 or --floor in front of the recordings of that drum.",
                           kImportUsage);

    import_request request;
    request.folder = args.operands[0];
    std::string missing;
    std::size_t kit_files = 0;
    // One pass checks each voice, gathers the drums left out and fills the request. A mistake in
    // an option returns at once, while missing drums are collected so that one message can list
    // them all.
    for (const drum_option& o : kVoiceOptions) {
        const std::vector<std::string> files = args.values(o.which);
        if (args.named(o.which) && files.empty())
            return usage_error(err, std::string(o.name) + " needs at least one recording after it.", kImportUsage);
        if (files.size() > static_cast<std::size_t>(kVariantsPerDrum))
            return usage_error(err,
                               std::string(o.name) + " takes at most five recordings, not " +
                                   std::to_string(files.size()) + ".",
                               kImportUsage);
        // Only drums are required; a cymbal without recordings is simply left out of the request.
        if (files.empty() && !is_cymbal(o.which)) missing += (missing.empty() ? "" : ", ") + std::string(o.name);
        // A voice counts for its full set of files however few recordings it was given: the five
        // drums and a crash make 6 x 5 = 30 files, even from six recordings.
        if (!files.empty()) kit_files += kVariantsPerDrum;
        request.recordings[static_cast<std::size_t>(o.which)].assign(files.begin(), files.end());
    }
    if (!missing.empty())
        return usage_error(err, "every drum needs at least one recording; missing: " + missing + ".", kImportUsage);

    // Gets err as well, so it can write there while it works; a failure arrives as an exception
    // and skips the summary below.
    import_kit(request, err);
    std::size_t recordings = 0;
    for (const auto& files : request.recordings) recordings += files.size();
    out << "Wrote the " << kit_files << " kit files to '" << printable_path(request.folder) << "' from " << recordings
        << " recordings.\n"
        << std::flush;
    return kExitSuccess;
}

int check_command(const command_arguments& args, bool sound, std::ostream& out, std::ostream& err)
{
    if (args.help) {
        out << kCheckHelp << std::flush;
        return kExitSuccess;
    }
    if (const std::optional<std::string> option = args.unknown_option())
        return usage_error(err, "check has no option '" + printable(*option) + "'.", kCheckUsage);
    if (args.operands.size() > 1)
        return usage_error(err, "check takes at most one folder, not " + std::to_string(args.operands.size()) + ".",
                           kCheckUsage);

    std::filesystem::path folder =
        args.operands.empty() ? std::filesystem::path(".") : std::filesystem::path(args.operands[0]);
    // Only a check without a folder goes looking for one; a folder that was named is checked as it
    // stands, even if drumdice would play another.
    if (args.operands.empty()) {
        // The kit drumdice would play, started here.
        const kit_folder_search found = find_kit_folder(std::nullopt);
        // An exit status of failure rather than usage: the arguments were right, there is just no
        // kit to check.
        if (!found.folder) {
            err << kProgram << ": " << no_kit_message(found) << std::flush;
            return kExitFailure;
        }
        // When the kit found is the working directory, folder keeps its "." and no extra line is
        // printed.
        if (!found.working_directory) {
            folder = *found.folder;
            out << "drumdice, started here, plays " << kit_folder_label(folder) << ".\n";
        }
    }
    // Throws for a folder that does not exist or is not one, so nothing below has to deal with
    // that.
    const std::vector<kit_file_check> checks = check_kit(folder);
    print_kit_check(folder, checks, out);
    // Pitch order and late starts are warnings only: they go to err and do not enter the exit
    // status, which rests on kit_is_complete_and_clean alone.
    std::vector<std::string> warnings = kit_pitch_problems(checks);
    for (std::string& late : kit_late_start_problems(checks)) warnings.push_back(std::move(late));
    for (const std::string& problem : warnings)
        err << kProgram << ": warning: the kit in '" << printable_path(folder) << "': " << problem << '.' << std::endl;
    if (sound) {
        out << '\n';
        print_sound_report(folder, out);
    }
    // Decided last, so a kit with problems still gets its table, its warnings and, if asked for,
    // its sound report.
    return kit_is_complete_and_clean(checks) ? kExitSuccess : kExitFailure;
}

int from_library_command(const command_arguments& args, bool dry_run, const std::vector<std::string>& preset,
                         std::ostream& out, std::ostream& err)
{
    if (args.help) {
        out << from_library_help() << std::flush;
        return kExitSuccess;
    }
    if (const std::optional<std::string> option = args.unknown_option())
        return usage_error(err,
                           "from-library has no option '" + printable(*option) +
                               "'; its options are --kick, --snare, --tom1, --tom2, --floor, --hihat-closed, "
                               "--hihat-open, --crash, --ride, --hihat-pedal, --preset and --dry-run.",
                           kFromLibraryUsage);
    // Too few and too many operands share one message, which gives the number found.
    if (args.operands.size() != 2)
        return usage_error(err,
                           "name the kit folder, then the library (" + library_formats(format_list::brief) +
                               "); " + std::to_string(args.operands.size()) + " given.",
                           kFromLibraryUsage);

    library_kit_request request;
    request.folder = args.operands[0];
    request.library = args.operands[1];
    request.dry_run = dry_run;
    for (const drum_option& o : kVoiceOptions) {
        const std::vector<std::string>& given = args.drums[static_cast<std::size_t>(o.which)];
        const std::vector<std::string> names = args.values(o.which);
        if (args.named(o.which) && names.empty())
            return usage_error(err, std::string(o.name) + " needs the name of an instrument after it.",
                               kFromLibraryUsage);
        // Counts the raw values, so empty ones are included, unlike the test above.
        if (given.size() > 1)
            return usage_error(err,
                               std::string(o.name) + " names one instrument, not " + std::to_string(given.size()) +
                                   ".",
                               kFromLibraryUsage);
        // A voice that was not named keeps the request's initial value.
        if (!names.empty()) request.instruments[static_cast<std::size_t>(o.which)] = names.front();
    }
    // Not given leaves the vector empty and is fine; "--preset" without a value leaves one empty
    // string and is refused, as are several values. The size is tested before front() is used.
    if (!preset.empty() && (preset.size() > 1 || preset.front().empty()))
        return usage_error(err, "--preset names one preset of the SoundFont: its name or BANK:PROGRAM, e.g. 128:0.",
                           kFromLibraryUsage);
    if (!preset.empty()) request.preset = preset.front();
    kit_from_library(request, out, err);
    return kExitSuccess;
}

// The short usage of the command the arguments start with, for CLI11's own complaints.
std::string_view usage_for(const std::vector<std::string>& args)
{
    // Goes by the first argument alone, because after a failed parse CLI11's own record of the
    // command may be incomplete. A new command needs its line here, or its parse errors show the
    // general usage.
    if (args.empty()) return kToolUsage;
    if (args[0] == "synth") return kSynthUsage;
    if (args[0] == "import") return kImportUsage;
    if (args[0] == "check") return kCheckUsage;
    if (args[0] == "from-library") return kFromLibraryUsage;
    return kToolUsage;
}

}  // namespace

int run_kit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    CLI::App tool("", std::string(kProgram));
    // Has to come before -h,--help is added below, since CLI11 gives a new App a help flag of
    // those names.
    tool.set_help_flag();
    tool.allow_extras();
    // Zero is allowed so that a missing command reaches this tool's own message at the end. The
    // maximum of one means that a command's name appearing later is an ordinary word: "synth
    // check" writes to a folder called check.
    tool.require_subcommand(0, 1);
    bool help = false;
    tool.add_flag("-h,--help", help);
    CLI::App* help_command = tool.add_subcommand("help");

    // These must outlive tool.parse and must not be copied or moved once add_command has bound
    // their fields.
    command_arguments synth, import, check, from_library;
    add_command(tool, synth, "synth");
    add_command(tool, import, "import");
    // CLI11's value for no upper limit; import_command then applies the limit itself and can say
    // how many were given.
    add_drum_options(import, CLI::detail::expected_max_vector_size);
    add_command(tool, check, "check");
    bool sound = false;
    check.app->add_flag("--sound", sound);
    add_command(tool, from_library, "from-library");
    add_drum_options(from_library, 1);
    bool dry_run = false;
    from_library.app->add_flag("--dry-run", dry_run);
    // A vector rather than a string, so that an option without its value can be told from one not
    // given.
    std::vector<std::string> preset;
    from_library.app->add_option("--preset", preset)->expected(0, 1);

    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        tool.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Covers what CLI11 itself still refuses; the text is its own, the usage that of the
        // command typed first.
        return usage_error(err, e.what(), usage_for(args));
    }

    // Holds only what tool itself could not place. A command's leftovers stay with that command
    // and are read through unknown_option().
    const std::vector<std::string> stray = tool.remaining();
    // Tested before the stray words, so a request for help wins over an unknown command. This is
    // the tool's own flag; --help after a command sets that command's help field instead.
    if (help || help_command->parsed()) {
        out << tool_help() << std::flush;
        return kExitSuccess;
    }
    // Must precede the dispatch: in "--loud synth kit" synth was parsed as well, and would
    // otherwise run with the stray option ignored.
    if (!stray.empty())
        return usage_error(err, "there is no command '" + printable(stray.front()) + "'; the commands are synth, import, check and from-library.",
                           kToolUsage);
    // At most one of the commands has been parsed, so the order of these tests does not matter.
    try {
        if (synth.app->parsed()) return synth_command(synth, out, err);
        if (import.app->parsed()) return import_command(import, out, err);
        if (check.app->parsed()) return check_command(check, sound, out, err);
        if (from_library.app->parsed()) return from_library_command(from_library, dry_run, preset, out, err);
    } catch (const kit_error& e) {
        // Flushed before the error is written, so what the command had already reported comes out
        // ahead of it.
        out << std::flush;
        err << kProgram << ": " << e.what() << std::endl;
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        // Caught apart from kit_error because running out of memory can strike anywhere in a
        // command, where no file can be named.
        out << std::flush;
        err << kProgram << ": out of memory; use shorter recordings or close other programs, then run again."
            << std::endl;
        return kExitFailure;
    }
    // Reached when nothing was stray, no help was asked for and no command was parsed, as with no
    // arguments at all.
    return usage_error(err, "name a command: synth, import, check or from-library.", kToolUsage);
}
