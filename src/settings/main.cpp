// drumdice: composes a random drum track from the answers to eight questions and writes it as a WAV file.
#include <csignal>
#include <ctime>
#include <iostream>

#include "settings/console_input.h"
#include "settings/drumdice_run.h"

int main()
{
    // A full disk or a file-size limit must fail a write, not kill the program mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    console_input in(0);
    return run_drumdice(in, std::cout, std::cerr, static_cast<unsigned>(std::time(nullptr)));
}
