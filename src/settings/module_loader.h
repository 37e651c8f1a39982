// drumdice's private modules: shared libraries of its own, loaded only for the options that need
// them, so that a run without those options loads none of the libraries they bring.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/module_interface.h"

// The folders that may hold the modules, in the order they are tried: the build folder's,
// beside the executable, then the installed package's library folder, relative to the
// executable. Nothing from the environment, the working directory or the user's input
// decides where the code that runs comes from. Empty when executable is empty.
std::vector<std::filesystem::path> module_folders(const std::filesystem::path& executable);

// The running program's own file, as the kernel names it in /proc/self/exe; empty when it cannot.
std::filesystem::path running_executable();

// A module opened and its entry point found, or why not (a whole sentence for the user).
struct module_entry {
    void* function = nullptr;
    std::filesystem::path path;
    std::string failure;
};

// Opens the module from the first folder that holds its file, binding every symbol now and
// keeping them to itself (RTLD_NOW | RTLD_LOCAL), and finds its entry point. A module, once
// opened, stays until the program ends.
module_entry find_module_entry(const module_name& name, const std::vector<std::filesystem::path>& folders);

// The empty text when a module of that version belongs with this build, else why not.
std::string module_version_failure(const module_name& name, const std::filesystem::path& path,
                                   std::uint32_t version);

// The module's table, checked against this build's version; null, with failure set, when the
// module is missing, broken or from another build.
template <class Table>
const Table* load_module(const module_name& name, const std::vector<std::filesystem::path>& folders,
                         std::string& failure)
{
    const module_entry entry = find_module_entry(name, folders);
    failure = entry.failure;
    if (entry.function == nullptr) return nullptr;
    const Table* table = reinterpret_cast<const Table* (*)()>(entry.function)();
    failure = module_version_failure(name, entry.path, table != nullptr ? table->version : 0);
    return failure.empty() ? table : nullptr;
}
