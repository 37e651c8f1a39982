// Fuzzes the SoundFont reader: any bytes give a font whose zones point at instruments and
// samples that are there, and whose presets make libraries with real keys and velocities;
// or a refusal that names the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/drum_matching.h"
#include "kit_tool/library/soundfont_library.h"
#include "kit_tool/library/soundfont_reader.h"
#include "kit_tool/library/variant_choice.h"

namespace {

class memory_font : public soundfont_bytes {
public:
    memory_font(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t size() const override { return size_; }
    void read(std::uint64_t offset, std::span<unsigned char> out) const override
    {
        // The reader asks only for bytes it has checked are there.
        FUZZ_REQUIRE(offset <= size_ && out.size() <= size_ - offset);
        if (!out.empty()) std::memcpy(out.data(), data_ + offset, out.size());
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const memory_font bytes(data, size);
    try {
        const soundfont_hydra font = parse_soundfont(bytes, "kits/font.sf2");
        for (const soundfont_instrument& instrument : font.instruments)
            for (const soundfont_zone& zone : instrument.zones) FUZZ_REQUIRE(zone.target < font.sample_names.size());
        for (const soundfont_preset& preset : font.presets) {
            for (const soundfont_zone& zone : preset.zones) FUZZ_REQUIRE(zone.target < font.instruments.size());
            const sample_library library = preset_drums(font, preset, "kits/font.sf2");
            FUZZ_REQUIRE(library.format == library_format::soundfont);
            for (const library_instrument& instrument : library.instruments) {
                FUZZ_REQUIRE(instrument.key && *instrument.key >= 0 && *instrument.key <= 127);
                FUZZ_REQUIRE(!instrument.samples.empty());
                for (const library_sample& s : instrument.samples)
                    FUZZ_REQUIRE(1.0 / 127.0 <= s.low_velocity + 1e-9 && s.low_velocity <= s.high_velocity &&
                                 s.high_velocity <= 1.0);
                for (const std::size_t v : choose_variants(instrument)) FUZZ_REQUIRE(v < instrument.samples.size());
            }
            try {
                for (const std::size_t i : match_drums(library, {})) FUZZ_REQUIRE(i < library.instruments.size());
            } catch (const kit_error&) {
                // A preset without a drum the keys or names can find: the command names the choices.
            }
        }
        try {
            choose_preset(font, "", "kits/font.sf2");
        } catch (const kit_error& e) {
            FUZZ_REQUIRE(std::string_view(e.what()).starts_with("'kits/font.sf2' "));
        }
    } catch (const kit_error& e) {
        FUZZ_REQUIRE(std::string_view(e.what()).starts_with("'kits/font.sf2' "));
    }
    return 0;
}
