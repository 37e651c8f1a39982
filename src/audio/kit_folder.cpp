// The search for the kit. A folder counts as a kit when it holds any of the 25 files that can
// be read, so a kit with a file missing still plays, with that file named and its hits
// silent, while one whose every file is unreadable would play nothing but silence.
#include "audio/kit_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "score/drum_kit.h"
#include "text/printable.h"

namespace fs = std::filesystem;

namespace {

// The folder under a data folder where drumdice's kit lives.
const fs::path kKitUnderDataFolder = fs::path("drumdice") / "kit";

// An environment value the XDG rules accept: set, not empty, an absolute path.
std::optional<fs::path> absolute_env(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> user_data_folder()
{
    if (const std::optional<fs::path> data_home = absolute_env("XDG_DATA_HOME")) return data_home;
    if (const std::optional<fs::path> home = absolute_env("HOME")) return *home / ".local" / "share";
    return std::nullopt;
}

std::vector<fs::path> system_data_folders()
{
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string_view list = value != nullptr && *value != '\0' ? value : "/usr/local/share:/usr/share";
    std::vector<fs::path> folders;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(':', start);
        const std::string_view entry = list.substr(start, end == std::string_view::npos ? end : end - start);
        if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return folders;
}

bool is_working_directory(const fs::path& folder)
{
    std::error_code error;
    return fs::equivalent(folder, ".", error);
}

}  // namespace

bool holds_kit_files(const fs::path& folder, std::string* why_not)
{
    // As the loader judges a file: a regular file that opens for reading. A folder, FIFO or
    // device in a file's place is never opened here.
    int first_error = 0;
    bool not_regular = false;
    for (const kit_entry& entry : kKitLoadOrder) {
        const fs::path path = folder / entry.file_name;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            if (errno == EACCES) {
                if (why_not != nullptr) *why_not = std::string("cannot be read: ") + std::strerror(EACCES);
                return false;
            }
            if (errno != ENOENT && errno != ENOTDIR && first_error == 0) first_error = errno;
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            if (S_ISDIR(status.st_mode)) {
                if (first_error == 0) first_error = EISDIR;
            } else {
                not_regular = true;
            }
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (first_error == 0) first_error = errno;
    }
    if (why_not != nullptr) {
        why_not->clear();
        if (first_error != 0 || not_regular)
            *why_not = std::string("holds kit files, but none of them can be read (") +
                       (first_error != 0 ? std::strerror(first_error) : "not a regular file") + ")";
    }
    return false;
}

std::vector<fs::path> kit_search_path()
{
    std::vector<fs::path> places{"."};
    if (const std::optional<fs::path> user = user_data_folder()) places.push_back(*user / kKitUnderDataFolder);
    for (const fs::path& system : system_data_folders()) places.push_back(system / kKitUnderDataFolder);
    return places;
}

kit_folder_search find_kit_folder(const std::optional<fs::path>& named)
{
    kit_folder_search search;
    search.named = named.has_value();
    const std::vector<fs::path> places = named ? std::vector<fs::path>{*named} : kit_search_path();
    for (const fs::path& place : places) {
        search.looked.push_back(place);
        std::string why_not;
        if (holds_kit_files(place, &why_not)) {
            search.folder = place;
            search.working_directory = place == "." || is_working_directory(place);
            break;
        }
        if (!why_not.empty()) search.unplayable.push_back({place, why_not});
    }
    return search;
}

std::string no_kit_message(const kit_folder_search& search)
{
    if (search.named) {
        const fs::path& folder = search.looked.front();
        std::error_code error;
        const fs::file_status status = fs::status(folder, error);
        const std::string what = !search.unplayable.empty() ? " " + search.unplayable.front().why
                                 : error == std::errc::permission_denied
                                     ? std::string(" cannot be read: ") + std::strerror(EACCES)
                                 : !fs::exists(status)        ? std::string(" does not exist")
                                 : !fs::is_directory(status) ? std::string(" is not a folder")
                                                             : std::string(" holds none of the 25 kit files");
        std::string text = "the kit folder '";
        text += printable_path(folder);
        text += "' named with --kit";
        text += what;
        text += ".\nName the folder that holds the kit, or make the default kit there with 'drumdice-kit synth DIR'.\n";
        return text;
    }
    std::string text = search.unplayable.empty()
                           ? "no kit found: none of the 25 kit files is in any of these folders:\n"
                           : "no kit found: none of the 25 kit files can be read in any of these folders:\n";
    for (const fs::path& place : search.looked) {
        text += "  ";
        text += place == "." ? std::string(". (the working directory)") : printable_path(place);
        for (const unplayable_kit& passed : search.unplayable)
            if (passed.folder == place) text += ": it " + passed.why;
        text += '\n';
    }
    text += "Make the default kit with 'drumdice-kit synth DIR'. In ";
    text += search.looked.size() > 1 ? printable_path(search.looked[1]) : std::string("one of the folders above");
    text += " drumdice finds it wherever it runs; in any other folder, start drumdice there or name the folder "
            "with '--kit DIR'.\n";
    return text;
}

std::string kit_folder_label(const fs::path& folder)
{
    std::string text = "the kit in '";
    text += printable_path(folder);
    text += '\'';
    return text;
}

std::vector<std::string> unplayable_kit_lines(const kit_folder_search& search)
{
    std::vector<std::string> lines;
    for (const unplayable_kit& passed : search.unplayable)
        lines.push_back((passed.folder == "." ? std::string("the kit in the working directory")
                                              : kit_folder_label(passed.folder)) +
                        " " + passed.why + "; it is not played.");
    return lines;
}
