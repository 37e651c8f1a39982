// Fuzzes the drumkit.xml reading: any bytes give a library whose sample paths stay inside the
// kit's folder, or a refusal that names the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit_tool/library/drumkit_xml_reader.h"
#include "library_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const sample_library library = parse_drumkit_xml(text, "kits/K/drumkit.xml");
        FUZZ_REQUIRE(library.format == library_format::drumkit_xml);
        for (const library_instrument& instrument : library.instruments) FUZZ_REQUIRE(!instrument.key.has_value());
        require_sound_library(library, "kits/K");
    } catch (const kit_error& e) {
        FUZZ_REQUIRE(std::string_view(e.what()).find("'kits/K/drumkit.xml'") != std::string_view::npos);
    }
    return 0;
}
