// drumdice: composes a random drum track from the answers to eight questions and writes it as a WAV file.
#include <csignal>
#include <ctime>
#include <iostream>

#include "settings/command_line.h"
#include "settings/console_input.h"
#include "settings/drumdice_run.h"

int main(int argc, char** argv)
{
    const command_line command = parse_command_line(argc, argv, std::cout, std::cerr);
    if (!command.run) return command.exit_status;
    const run_options& options = *command.run;
    // A full disk or a file-size limit must fail a write, not kill the program mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    console_input in(0);
    // A seed of N makes the run that a start at second N would.
    const unsigned seed = options.seed ? *options.seed : static_cast<unsigned>(std::time(nullptr));
    return run_drumdice(in, std::cout, std::cerr, seed, options);
}
