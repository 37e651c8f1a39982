// What drumdice and its private modules agree on: the version that pairs them and how one is named.
#pragma once

#include <cstdint>

// A module's table starts with the version of the build that made it; the program takes only
// its own. DRUMDICE_MODULE_VERSION is the project's version as one number (1.1.0: 1001000).
inline constexpr std::uint32_t kModuleVersion = DRUMDICE_MODULE_VERSION;

// A module as its loader and its users know it.
struct module_name {
    const char* file;    // its file name in the module folder
    const char* entry;   // the extern "C" function that returns its table
    const char* role;    // what it is, for messages: "the MIDI writer"
    const char* option;  // the option that needs it: "--midi"
};

// Marks a module's entry point as the one symbol it exports.
#define DRUMDICE_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
