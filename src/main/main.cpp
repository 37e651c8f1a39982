// drumdice: composes a random drum track from the answers to eight questions and writes it as a WAV file;
// drumdice batch renders a manifest of such runs.
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <string>

#include "batch/batch_command.h"
#include "play/track_player.h"
#include "settings/command_line.h"
#include "settings/console_input.h"
#include "settings/drumdice_run.h"
#include "settings/track_settings.h"
#include "text/printable.h"
#include "text/standard_output.h"

namespace {

// Like the core utilities, a run whose printed text did not all arrive has failed. The
// files are written by then, so the message says what became of them.
int with_standard_output_checked(standard_output_watch& output, int status, bool files_written)
{
    const std::string failure = output.failure();
    if (failure.empty()) return status;
    std::cerr << "drumdice: cannot write to standard output (" << failure << "); check where it is redirected to."
              << (files_written ? " The track was written to '" + printable(filename2) + "' all the same." : "")
              << std::endl;
    return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Every thread shares the one malloc arena. glibc gives each thread that allocates an
    // arena of its own, reserving 64 MiB of address space for it (and 128 while it is made):
    // with the kit loading on two threads that took the run from 150 to 280 MiB of address
    // space, past the 256 MiB limit many containers set, for memory it never used. The
    // threads allocate little through malloc (the audio comes from mmap), so they hardly
    // ever wait for one another there.
    mallopt(M_ARENA_MAX, 1);
    // A reader that has gone (drumdice | head -3) fails a write to the pipe instead of
    // ending the run before its files are written; the failure is reported at the end.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "batch") == 0)
        return run_batch_command(argc - 1, argv + 1, std::cout, std::cerr);
    standard_output_watch output;
    const command_line command = parse_command_line(argc, argv, std::cout, std::cerr);
    if (!command.run) return with_standard_output_checked(output, command.exit_status, false);
    const run_options& options = *command.run;
    // A full disk or a file-size limit must fail a write, not kill the program mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    console_input in(0);
    // A seed of N makes the run that a start at second N would.
    const unsigned seed = options.seed ? *options.seed : static_cast<unsigned>(std::time(nullptr));
    const int status = run_drumdice(in, std::cout, std::cerr, seed, options);
    if (status == kStoppedByInterrupt) {
        // Ctrl-C stopped the playing: the run ends as the interrupt ends it, so that a shell
        // loop around drumdice stops too. Every file is in place by then.
        std::cout << std::flush;
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return with_standard_output_checked(output, status, status == 0 || status == kStoppedByInterrupt);
}
