// drumdice-kit: writes, imports and checks the kit files that drumdice plays.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "kit_tool/kit_command_line.h"
#include "text/standard_output.h"

#if defined(__SANITIZE_ADDRESS__)
// The sound-file library leaves the Vorbis header state of an Ogg stream it could not open
// (a damaged SoundFont sample) unfreed; the leak is theirs, once per refused font.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }
#endif

int main(int argc, char** argv)
{
    // A full disk or a file-size limit must fail a write, not kill the program mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that has gone fails a write to the pipe instead of ending the command half-way
    // through a kit's files; the failure is reported at the end.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    standard_output_watch output;
    const int status = run_kit_command(args, std::cout, std::cerr);
    // A table or help text that never arrived is no success.
    if (const std::string failure = output.failure(); !failure.empty()) {
        std::cerr << "drumdice-kit: cannot write to standard output (" << failure
                  << "); check where it is redirected to." << std::endl;
        return status == kExitSuccess ? kExitFailure : status;
    }
    return status;
}
