// The commands. Mistakes in the arguments are reported before anything is read or written.
#include "kit/kit_command_line.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

#include "audio/drum_kit.h"
#include "kit/kit_check.h"
#include "kit/kit_error.h"
#include "kit/kit_help.h"
#include "kit/kit_import.h"
#include "kit/synth/kit_synth.h"
#include "kit/kit_writer.h"

namespace {

constexpr std::string_view kProgram = "drumdice-kit";

// The option that names each drum's recordings, in the order the help lists them.
struct drum_option {
    std::string_view name;
    drum which;
};
constexpr std::array<drum_option, kDrums> kDrumOptions = {{
    {"--kick", drum::bass},
    {"--snare", drum::snare},
    {"--tom1", drum::tom1},
    {"--tom2", drum::tom2},
    {"--floor", drum::floor_tom},
}};

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }
bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

int usage_error(std::ostream& err, const std::string& problem, std::string_view usage)
{
    err << kProgram << ": " << problem << '\n' << usage << std::flush;
    return kExitUsage;
}

// Help anywhere among a command's arguments wins over everything else.
bool asks_for_help(const std::vector<std::string>& args) { return std::any_of(args.begin(), args.end(), is_help); }

int synth_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (asks_for_help(args)) {
        out << kSynthHelp << std::flush;
        return kExitSuccess;
    }
    for (const std::string& arg : args)
        if (is_option(arg)) return usage_error(err, "synth has no option '" + arg + "'.", kSynthUsage);
    if (args.empty())
        return usage_error(err, "name the folder to write the kit into, e.g. 'drumdice-kit synth kit'.", kSynthUsage);
    if (args.size() > 1)
        return usage_error(err, "synth takes one folder, not " + std::to_string(args.size()) + ".", kSynthUsage);

    const std::filesystem::path folder = args[0];
    prepare_kit_folder(folder);
    write_kit(folder, synthesise_kit());
    out << "Wrote the 25 kit files to '" << folder.string() << "'.\n" << std::flush;
    return kExitSuccess;
}

int import_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (asks_for_help(args)) {
        out << kImportHelp << std::flush;
        return kExitSuccess;
    }
    if (args.empty() || is_option(args[0]))
        return usage_error(err, "name the kit folder first, then each drum's recordings.", kImportUsage);

    import_request request;
    request.folder = args[0];
    const drum_option* current = nullptr;
    std::array<bool, kDrums> named{};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (is_option(arg)) {
            const auto match = std::find_if(kDrumOptions.begin(), kDrumOptions.end(),
                                            [&](const drum_option& o) { return o.name == arg; });
            if (match == kDrumOptions.end())
                return usage_error(
                    err,
                    "import has no option '" + arg + "'; the drums are --kick, --snare, --tom1, --tom2 and --floor.",
                    kImportUsage);
            if (current != nullptr && request.recordings[static_cast<std::size_t>(current->which)].empty())
                return usage_error(err, std::string(current->name) + " needs at least one recording after it.",
                                   kImportUsage);
            current = &*match;
            named[static_cast<std::size_t>(current->which)] = true;
            continue;
        }
        if (current == nullptr)
            return usage_error(err,
                               "'" + arg +
                                   "' comes before any drum option; put --kick, --snare, --tom1, "
                                   "--tom2 or --floor in front of the recordings of that drum.",
                               kImportUsage);
        request.recordings[static_cast<std::size_t>(current->which)].emplace_back(arg);
    }

    std::string missing;
    for (const drum_option& o : kDrumOptions) {
        const auto& files = request.recordings[static_cast<std::size_t>(o.which)];
        if (named[static_cast<std::size_t>(o.which)] && files.empty())
            return usage_error(err, std::string(o.name) + " needs at least one recording after it.", kImportUsage);
        if (files.size() > static_cast<std::size_t>(kVariantsPerDrum))
            return usage_error(
                err, std::string(o.name) + " takes at most five recordings, not " + std::to_string(files.size()) + ".",
                kImportUsage);
        if (files.empty()) missing += (missing.empty() ? "" : ", ") + std::string(o.name);
    }
    if (!missing.empty())
        return usage_error(err, "every drum needs at least one recording; missing: " + missing + ".", kImportUsage);

    import_kit(request, err);
    std::size_t recordings = 0;
    for (const auto& files : request.recordings) recordings += files.size();
    out << "Wrote the 25 kit files to '" << request.folder.string() << "' from " << recordings << " recordings.\n"
        << std::flush;
    return kExitSuccess;
}

int check_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (asks_for_help(args)) {
        out << kCheckHelp << std::flush;
        return kExitSuccess;
    }
    for (const std::string& arg : args)
        if (is_option(arg)) return usage_error(err, "check has no option '" + arg + "'.", kCheckUsage);
    if (args.size() > 1)
        return usage_error(err, "check takes at most one folder, not " + std::to_string(args.size()) + ".",
                           kCheckUsage);

    const std::filesystem::path folder = args.empty() ? std::filesystem::path(".") : std::filesystem::path(args[0]);
    const std::vector<kit_file_check> checks = check_kit(folder);
    print_kit_check(folder, checks, out);
    return kit_is_complete_and_clean(checks) ? kExitSuccess : kExitFailure;
}

}  // namespace

int run_kit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) return usage_error(err, "name a command: synth, import or check.", kToolUsage);
    const std::string& command = args[0];
    if (is_help(command) || command == "help") {
        out << kToolHelp << std::flush;
        return kExitSuccess;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (command == "synth") return synth_command(rest, out, err);
        if (command == "import") return import_command(rest, out, err);
        if (command == "check") return check_command(rest, out, err);
    } catch (const kit_error& e) {
        out << std::flush;
        err << kProgram << ": " << e.what() << std::endl;
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        out << std::flush;
        err << kProgram << ": out of memory; use shorter recordings or close other programs, then run again."
            << std::endl;
        return kExitFailure;
    }
    return usage_error(err, "there is no command '" + command + "'; the commands are synth, import and check.",
                       kToolUsage);
}
