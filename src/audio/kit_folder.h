// Where drumdice finds its kit: a folder named on the command line, else the working
// directory, else the user's and the system's data folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A place that holds kit files drumdice cannot read, and why, e.g. "cannot be read:
// Permission denied" for the folder itself.
struct unplayable_kit {
    std::filesystem::path folder;
    std::string why;
};

struct kit_folder_search {
    std::optional<std::filesystem::path> folder;   // the kit to play; none when no place holds one
    bool working_directory = false;                // the folder is the working directory itself
    bool named = false;                            // the folder was named with --kit
    std::vector<std::filesystem::path> looked;     // the places looked in, in order
    std::vector<unplayable_kit> unplayable;        // the places passed over, in order
};

// True when the folder holds any of the 25 kit files that can be read; the rest may be
// missing or unreadable. When it does not, why_not says why, or is empty when the folder
// holds none of them at all.
bool holds_kit_files(const std::filesystem::path& folder, std::string* why_not = nullptr);

// The places looked in without --kit, first to last: "." (the working directory), then
// drumdice/kit under $XDG_DATA_HOME (default ~/.local/share), then under each folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share). Values that are unset, empty or
// relative are ignored, as the XDG base directory rules ask; without a home no user folder.
std::vector<std::filesystem::path> kit_search_path();

// The kit to play: the named folder when there is one and it holds any readable kit file,
// else the first place of kit_search_path() that does. A place whose kit files are all
// unreadable is passed over as one with none, and noted.
kit_folder_search find_kit_folder(const std::optional<std::filesystem::path>& named);

// What to tell a user whom find_kit_folder() left without a kit: the places looked in and
// how to make a kit. Several lines, each ending in a newline; the first goes after "PROGRAM: ".
std::string no_kit_message(const kit_folder_search& search);

// "the kit in 'FOLDER'", escaped for a message.
std::string kit_folder_label(const std::filesystem::path& folder);

// One line for each place passed over ("the kit in 'FOLDER' holds kit files, but none of
// them can be read (Permission denied); it is not played."), each after "PROGRAM: ".
std::vector<std::string> unplayable_kit_lines(const kit_folder_search& search);
