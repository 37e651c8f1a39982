// The library reader: picks the format by what the path is, reads the file whole (as
// read_library_text opens it) and hands it to that format's parser.
#include "kit_tool/library/library_reader.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "kit_tool/input_file.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/drumkit_xml_reader.h"
#include "kit_tool/library/sfz_reader.h"
#include "text/printable.h"

namespace {

// Turns a path into a parsed sample_library: a folder is answered through the drumkit.xml inside
// it, and another path is told apart by its extension alone. The extension is compared in lower
// case, so KIT.SFZ is read as .sfz. What fits no branch ends in a kit_error.
std::string lower_extension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

sample_library read_library(const std::filesystem::path& library)
{
    // The error_code overload keeps a failed lookup from throwing filesystem_error, which callers
    // expecting kit_error would not catch; a status of none or not_found then counts as no
    // library.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(library, error);
    if (!std::filesystem::exists(status))
        throw kit_error("there is no library " + quoted_path(library) +
                        "; name a drumkit folder, its drumkit.xml, an .sfz file or a SoundFont (.sf2 or .sf3).");
    if (std::filesystem::is_directory(status)) {
        const std::filesystem::path xml = library / "drumkit.xml";
        if (!std::filesystem::exists(xml, error))
            throw kit_error(quoted_path(library) +
                            " holds no drumkit.xml; name a drumkit folder, its drumkit.xml, an .sfz file or a SoundFont "
                            "(.sf2 or .sf3).");
        // The parser gets the path of the xml, not of the folder the user named, as the file its
        // text came from.
        return parse_drumkit_xml(read_library_text(xml), xml);
    }
    const std::string extension = lower_extension(library);
    if (extension == ".sfz") return parse_sfz(read_library_text(library), library);
    if (extension == ".xml") return parse_drumkit_xml(read_library_text(library), library);
    throw kit_error(quoted_path(library) +
                    " is neither a drumkit folder, a drumkit.xml, an .sfz file nor a SoundFont (.sf2 or .sf3); name one "
                    "of those.");
}
