// Fuzzes the SFZ reader: any bytes give a library whose instruments sit on real keys and whose
// samples have usable paths, trims and levels, or a refusal that names the file and line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit_tool/library/sfz_reader.h"
#include "library_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // No file is included: each #include is refused by name, as a missing file is.
        const sample_library library =
            parse_sfz(text, "lib/kit.sfz", [](const std::filesystem::path& file) -> std::string {
                throw kit_error("cannot open the library file '" + file.string() + "'");
            });
        FUZZ_REQUIRE(library.format == library_format::sfz);
        for (const library_instrument& instrument : library.instruments) FUZZ_REQUIRE(instrument.key.has_value());
        require_sound_library(library, "lib");
    } catch (const kit_error& e) {
        const std::string_view message = e.what();
        FUZZ_REQUIRE(message.starts_with("'lib/kit.sfz' line ") || message == "'lib/kit.sfz' is written in UTF-16; SFZ "
                                                                              "files are read as UTF-8: save it as UTF-8 "
                                                                              "and name it again.");
    }
    return 0;
}
