// The help texts of drumdice-kit and of each of its commands.
#pragma once

#include <string_view>

// The whole help, printed for --help.
extern const std::string_view kToolHelp;
extern const std::string_view kSynthHelp;
extern const std::string_view kImportHelp;
extern const std::string_view kCheckHelp;
extern const std::string_view kFromLibraryHelp;

// The short forms shown under a command-line mistake.
extern const std::string_view kToolUsage;
extern const std::string_view kSynthUsage;
extern const std::string_view kImportUsage;
extern const std::string_view kCheckUsage;
extern const std::string_view kFromLibraryUsage;
