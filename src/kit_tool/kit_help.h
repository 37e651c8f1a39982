// The help texts of drumdice-kit and of each of its commands.
#pragma once

#include <string>
#include <string_view>

// The whole help, printed for --help. The tool's and from-library's name the library formats
// as the importers' table lists them.
std::string tool_help();
extern const std::string_view kSynthHelp;
extern const std::string_view kImportHelp;
extern const std::string_view kCheckHelp;
std::string from_library_help();

// The short forms shown under a command-line mistake.
extern const std::string_view kToolUsage;
extern const std::string_view kSynthUsage;
extern const std::string_view kImportUsage;
extern const std::string_view kCheckUsage;
extern const std::string_view kFromLibraryUsage;
