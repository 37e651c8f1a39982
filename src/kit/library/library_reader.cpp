// The library reader: picks the format by what the path is, reads the file whole and hands it
// to that format's parser.
#include "kit/library/library_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "kit/kit_error.h"
#include "kit/library/drumkit_xml_reader.h"
#include "kit/library/sfz_reader.h"

namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw kit_error("cannot open the library file " + quoted(file) + ": " + std::strerror(errno) +
                        "; check the path and that you may read the file.");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw kit_error("cannot read the library file " + quoted(file) + " to its end; the file may be damaged.");
    return text;
}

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
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(library, error);
    if (!std::filesystem::exists(status))
        throw kit_error("there is no library " + quoted(library) +
                        "; name a drumkit folder, its drumkit.xml or an .sfz file.");
    if (std::filesystem::is_directory(status)) {
        const std::filesystem::path xml = library / "drumkit.xml";
        if (!std::filesystem::exists(xml, error))
            throw kit_error(quoted(library) +
                            " holds no drumkit.xml; name a drumkit folder, its drumkit.xml or an .sfz file.");
        return parse_drumkit_xml(read_text(xml), xml);
    }
    const std::string extension = lower_extension(library);
    if (extension == ".sfz") return parse_sfz(read_text(library), library);
    if (extension == ".xml") return parse_drumkit_xml(read_text(library), library);
    throw kit_error(quoted(library) + " is neither a drumkit folder, a drumkit.xml nor an .sfz file; name one of those.");
}
