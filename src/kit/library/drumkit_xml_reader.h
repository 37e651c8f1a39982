// Reading the instruments of a drumkit folder's drumkit.xml with pugixml.
#pragma once

#include <filesystem>
#include <string_view>

#include "kit/library/sample_library.h"

// The instruments of the XML text, in file order; xml_file names the file in messages, and
// the samples' paths start from its folder. Reads the layers straight under an instrument
// or inside its instrumentComponent elements, and the single <filename> of the oldest kits;
// element names may carry a namespace prefix. Throws kit_error naming the file when the XML
// is malformed or cut short, is not a drumkit, or names a sample outside the folder.
sample_library parse_drumkit_xml(std::string_view text, const std::filesystem::path& xml_file);
