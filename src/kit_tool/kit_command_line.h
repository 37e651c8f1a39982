// The drumdice-kit command line: reading the arguments and running the chosen command.
#pragma once

#include <ostream>
#include <string>
#include <vector>

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the work failed, or check found problems
inline constexpr int kExitUsage = 2;    // a mistake on the command line

// args are the arguments after the program's name. Results go to out; errors, warnings and
// usage notes to err. Returns the exit status.
int run_kit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
