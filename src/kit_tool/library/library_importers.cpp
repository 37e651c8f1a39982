// The importers' table and the choice among its rows. A new library format is a row here and
// a reader of its own.
#include "kit_tool/library/library_importers.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "kit_tool/input_file.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/drumkit_xml_reader.h"
#include "kit_tool/library/sfz_reader.h"
#include "kit_tool/library/soundfont_reader.h"
#include "kit_tool/library/soundfont_source.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

// The reader gets the path along with the text, for its messages and the kit's folder. The preset
// stays unnamed: it is there only for the signature the rows share.
std::unique_ptr<library_source> open_drumkit(const std::filesystem::path& file, std::string_view)
{
    return std::make_unique<sample_file_source>(parse_drumkit_xml(read_library_text(file), file));
}

std::unique_ptr<library_source> open_sfz(const std::filesystem::path& file, std::string_view)
{
    return std::make_unique<sample_file_source>(parse_sfz(read_library_text(file), file));
}

std::unique_ptr<library_source> open_soundfont(const std::filesystem::path& file, std::string_view preset)
{
    return std::make_unique<soundfont_source>(file, preset);
}

// has_ending compares whole strings, so an ending is written in lower case and with its dot.
constexpr std::string_view kDrumkitEndings[] = {".xml"};
constexpr std::string_view kSfzEndings[] = {".sfz"};
constexpr std::string_view kSoundFontEndings[] = {".sf2", ".sf3"};

// Each search takes the first row that fits, and messages list the formats in this order. Rows
// with starts_as are tried before the path is looked up; the others are found by folder_file or
// ending. A row that takes presets needs starts_as, or choose_importer refuses the preset.
constexpr library_importer kImporters[] = {
    {.format = library_format::drumkit_xml,
     .title = "a drumkit folder",
     .asked_as = "a drumkit folder, its drumkit.xml",
     .refused_as = "a drumkit folder, a drumkit.xml",
     .endings_named = false,
     .endings = kDrumkitEndings,
     .folder_file = "drumkit.xml",
     .starts_as = nullptr,
     .takes_preset = false,
     .open = open_drumkit,
     .choose_variants = recorded_variants,
     .dry_run_sounds = true,
     .layer_unit = "sample",
     .midi = false},
    {.format = library_format::sfz,
     .title = "an SFZ file",
     .asked_as = "an .sfz file",
     .refused_as = "an .sfz file",
     .endings_named = false,
     .endings = kSfzEndings,
     .folder_file = {},
     .starts_as = nullptr,
     .takes_preset = false,
     .open = open_sfz,
     .choose_variants = recorded_variants,
     .dry_run_sounds = true,
     .layer_unit = "sample",
     .midi = true},
    // Known by its RIFF 'sfbk' header whatever its name, as the player knows it. A dry run
    // plays no note: the mapping comes from the font's headers alone, and only the levels
    // need the player.
    {.format = library_format::soundfont,
     .title = "a SoundFont",
     .asked_as = "a SoundFont",
     .refused_as = "a SoundFont",
     .endings_named = true,
     .endings = kSoundFontEndings,
     .folder_file = {},
     .starts_as = starts_as_soundfont,
     .takes_preset = true,
     .open = open_soundfont,
     .choose_variants = played_variants,
     .dry_run_sounds = false,
     .layer_unit = "velocity layer",
     .midi = true},
};

// For the SoundFont row, titles and brief give the words alone, help adds the endings with a comma
// between them, and the other styles join them with "or".
std::string phrase(const library_importer& row, format_list style)
{
    if (style == format_list::titles) return std::string(row.title);
    std::string text(style == format_list::refused ? row.refused_as : row.asked_as);
    if (row.endings_named && style != format_list::brief)
        text += " (" +
                listed(std::vector<std::string>(row.endings.begin(), row.endings.end()),
                       style == format_list::help ? ", " : " or ") +
                ")";
    return text;
}

// "Kit.SF2" gives ".sf2", and a path without an extension gives an empty string. tolower is
// undefined for most negative values, hence the unsigned char.
std::string lower_extension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool has_ending(const library_importer& row, const std::string& extension)
{
    return std::find(row.endings.begin(), row.endings.end(), extension) != row.endings.end();
}

kit_error preset_refused(const std::filesystem::path& library)
{
    std::vector<std::string> with_presets;
    for (const library_importer& row : kImporters)
        if (row.takes_preset) with_presets.push_back(phrase(row, format_list::asked));
    return kit_error("--preset chooses a SoundFont's preset, and " + quoted_path(library) + " is not " +
                     listed(with_presets, " or ") + "; leave --preset out.");
}

// "drumkit.xml": what a folder must hold to be a library.
std::string folder_files()
{
    std::vector<std::string> files;
    for (const library_importer& row : kImporters)
        if (!row.folder_file.empty()) files.emplace_back(row.folder_file);
    return listed(files, " or ");
}

}  // namespace

// The table is static, so the span, and the row pointer in a library_choice, stay valid for the
// whole run.
std::span<const library_importer> library_importers() { return kImporters; }

const library_importer& importer_of(library_format format)
{
    for (const library_importer& row : kImporters)
        if (row.format == format) return row;
    // Reached only when a format has no row in the table, which is a mistake in the program, not
    // in the user's input.
    throw std::invalid_argument("importer_of: a library format without a row");
}

// Picks the row in three steps: rows with starts_as by ending or content, then a folder by the
// file it holds, then what is left by ending. The path in the result is the one to open: for a
// folder Rock it is Rock/drumkit.xml.
library_choice choose_importer(const std::filesystem::path& library, bool preset_given)
{
    const std::string extension = lower_extension(library);
    // The ending is tested first, so starts_as is asked only when it does not match. A path that
    // matches by ending is returned without a look at whether it exists.
    for (const library_importer& row : kImporters)
        if (row.starts_as && (has_ending(row, extension) || row.starts_as(library))) {
            if (preset_given && !row.takes_preset) throw preset_refused(library);
            return {&row, library};
        }
    // A preset is refused before the path is looked up, so this message comes ahead of the one for
    // a missing library.
    if (preset_given) throw preset_refused(library);

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(library, error);
    if (!std::filesystem::exists(status))
        throw kit_error("there is no library " + quoted_path(library) + "; name " +
                        library_formats(format_list::asked) + ".");
    // Folders are settled before the search by ending below, so a folder named Rock.sfz still
    // needs a drumkit.xml inside.
    if (std::filesystem::is_directory(status)) {
        for (const library_importer& row : kImporters) {
            if (row.folder_file.empty()) continue;
            const std::filesystem::path file = library / row.folder_file;
            if (std::filesystem::exists(file, error)) return {&row, file};
        }
        throw kit_error(quoted_path(library) + " holds no " + folder_files() + "; name " +
                        library_formats(format_list::asked) + ".");
    }
    // The ending alone decides here, and the content is left to the row's reader: an .xml file
    // with another top element is refused by parse_drumkit_xml.
    for (const library_importer& row : kImporters)
        if (has_ending(row, extension)) return {&row, library};
    throw kit_error(quoted_path(library) + " is neither " + library_formats(format_list::refused) +
                    "; name one of those.");
}

std::string library_formats(format_list style)
{
    std::vector<std::string> phrases;
    for (const library_importer& row : kImporters) phrases.push_back(phrase(row, style));
    // The refused style completes the caller's "is neither", so its last format follows "nor";
    // help puts a comma before "or".
    const std::string_view last = style == format_list::refused ? " nor "
                                  : style == format_list::help  ? ", or "
                                                                : " or ";
    return listed(phrases, last);
}
