// Fuzzes the SFZ reader: any bytes give a library whose instruments sit on real keys and whose
// sample paths stay inside the SFZ file's folder, or a refusal that names the file and line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/library/sfz_reader.h"
#include "library_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const sample_library library = parse_sfz(text, "lib/kit.sfz");
        FUZZ_REQUIRE(library.format == library_format::sfz);
        for (const library_instrument& instrument : library.instruments) FUZZ_REQUIRE(instrument.key.has_value());
        require_sound_library(library, "lib");
    } catch (const kit_error& e) {
        FUZZ_REQUIRE(std::string_view(e.what()).starts_with("'lib/kit.sfz' line "));
    }
    return 0;
}
