// Finding and opening drumdice's private modules beside the running program.
#include "settings/module_loader.h"

#include <algorithm>
#include <dlfcn.h>
#include <string_view>
#include <system_error>

#include "text/printable.h"

namespace fs = std::filesystem;

namespace {

// "--midi needs the MIDI writer 'PATH', which ..."
std::string needs(const module_name& name, const fs::path& path)
{
    return std::string(name.option) + " needs " + name.role + " " + quoted_path(path) + ", which ";
}

// The loader's reason, without the module's own path it starts with.
std::string last_dl_error(const fs::path& path)
{
    const char* why = dlerror();
    if (why == nullptr) return "no reason given";
    std::string_view reason = why;
    const std::string own = path.string() + ": ";
    if (reason.starts_with(own)) reason.remove_prefix(own.size());
    return printable(reason);
}

}  // namespace

std::vector<fs::path> module_folders(const fs::path& executable)
{
    if (executable.empty()) return {};
    const fs::path folder = executable.parent_path();
    // The build folder keeps its modules under its top, the programs at the top itself; an
    // installed program finds them from its bin folder to the package's library folder.
    return {(folder / DRUMDICE_BUILD_MODULE_DIR).lexically_normal(),
            (folder / DRUMDICE_INSTALLED_MODULE_DIR).lexically_normal()};
}

fs::path running_executable()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self;
}

module_entry find_module_entry(const module_name& name, const std::vector<fs::path>& folders)
{
    module_entry entry;
    if (folders.empty()) {
        entry.failure = std::string(name.option) + " needs " + name.role + " (" + name.file +
                        "), which is found beside the program, but /proc/self/exe does not say where the program "
                        "is; run drumdice where /proc is mounted.";
        return entry;
    }
    const auto holder = std::find_if(folders.begin(), folders.end(), [&](const fs::path& folder) {
        std::error_code error;
        return fs::exists(folder / name.file, error);
    });
    // The last folder is where the package puts the modules: the place to name when none holds it.
    entry.path = (holder != folders.end() ? *holder : folders.back()) / name.file;
    if (holder == folders.end()) {
        entry.failure = needs(name, entry.path) + "is missing; reinstall drumdice to restore it.";
        return entry;
    }
    void* const handle = dlopen(entry.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        entry.failure = needs(name, entry.path) + "cannot be loaded (" + last_dl_error(entry.path) +
                        "); reinstall drumdice to repair it.";
        return entry;
    }
    dlerror();
    entry.function = dlsym(handle, name.entry);
    if (entry.function == nullptr) {
        entry.failure = needs(name, entry.path) + "is not one of drumdice's modules (" + last_dl_error(entry.path) +
                        "); reinstall drumdice to replace it.";
        dlclose(handle);
    }
    return entry;
}

std::string module_version_failure(const module_name& name, const fs::path& path, std::uint32_t version)
{
    if (version == kModuleVersion) return {};
    return needs(name, path) + "belongs to another version of drumdice (module version " + std::to_string(version) +
           ", this program's " + std::to_string(kModuleVersion) + "); reinstall drumdice to bring them together.";
}
