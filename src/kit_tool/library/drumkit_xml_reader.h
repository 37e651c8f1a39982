// Reading the instruments of a drumkit folder's drumkit.xml with pugixml.
#pragma once

#include <filesystem>
#include <string_view>

#include "kit_tool/library/sample_library.h"

// The instruments of the XML text, in file order; xml_file names the file in messages, and
// the samples' relative paths start from its folder (they may climb out of it; absolute ones
// are read as written). Reads the layers straight under an instrument or inside its
// instrumentComponent elements, and the single <filename> of the oldest kits; element names
// may carry a namespace prefix. Throws kit_error naming the file (and the byte and line)
// when the XML holds a NUL byte, is malformed or cut short, or is not a drumkit.
sample_library parse_drumkit_xml(std::string_view text, const std::filesystem::path& xml_file);
