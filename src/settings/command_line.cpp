// The options, parsed with CLI11. Its own messages name the option; ours add where to look.
#include "settings/command_line.h"

#include <CLI/CLI.hpp>
#include <ostream>

#ifndef DRUMDICE_VERSION
#define DRUMDICE_VERSION "0.0.0"
#endif

command_line parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app("drumdice composes a random drum track from your answers to eight questions and writes it as "
                 "a 16-bit stereo WAV file (44100 Hz), NAME.wav, where NAME is the first answer. It plays the "
                 "25 kit files in the working directory or, when it holds none, in drumdice/kit under "
                 "$XDG_DATA_HOME (~/.local/share) or a folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share); "
                 "drumdice-kit makes them.",
                 "drumdice");
    app.footer("Answers may be piped in, several numbers to a line: printf 'beat\\n120 4 3 2 60 50 50\\n' | drumdice");
    app.set_version_flag("--version", "drumdice " DRUMDICE_VERSION, "Print the version and exit");

    run_options options;
    std::int64_t seed = 0;
    CLI::Option* seed_option =
        app.add_option("--seed", seed,
                       "Seed the random generator with N instead of the clock: the run a start at second N "
                       "would make, the same track again for the same answers and kit")
            ->type_name("N")
            ->check(CLI::Range(std::int64_t{0}, std::int64_t{4294967295}));
    app.add_flag("--midi", options.midi, "Also write NAME.mid: the strikes as General MIDI drum notes, a track per drum");
    app.add_flag("--stems", options.stems,
                 "Also write NAME-kick.wav, NAME-snare.wav, NAME-tom1.wav, NAME-tom2.wav and NAME-floor.wav: "
                 "each drum alone, as 32-bit float stereo, with its mix gains");
    std::string kit;
    CLI::Option* kit_option = app.add_option("--kit", kit,
                   "Play the kit in the folder DIR instead of looking for one; the files written still go "
                   "where their names say, from the working directory")
        ->type_name("DIR");

    command_line result;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help() << std::flush;
        return result;
    } catch (const CLI::CallForVersion&) {
        out << "drumdice " DRUMDICE_VERSION << std::endl;
        return result;
    } catch (const CLI::ParseError& e) {
        err << "drumdice: " << e.what() << "\nRun 'drumdice --help' for the options." << std::endl;
        result.exit_status = 2;
        return result;
    }
    if (*seed_option) options.seed = static_cast<std::uint32_t>(seed);
    if (*kit_option) options.kit = kit;
    result.run = options;
    return result;
}
