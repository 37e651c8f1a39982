// What every library the readers return must hold, whatever bytes they were given; and the
// matching and variant choice run on it, as the command would.
#pragma once

#include <string>

#include "fuzz_check.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/drum_matching.h"
#include "kit_tool/library/sample_library.h"
#include "kit_tool/library/variant_choice.h"

inline void require_sound_library(const sample_library& library, const std::filesystem::path& folder)
{
    FUZZ_REQUIRE(library.folder == folder);
    for (const library_instrument& instrument : library.instruments) {
        FUZZ_REQUIRE(!instrument.samples.empty());
        FUZZ_REQUIRE(!instrument.key || (*instrument.key >= 0 && *instrument.key <= 127));
        for (const library_sample& s : instrument.samples) {
            // A path as players read it: slashes only, and a name a file can have.
            FUZZ_REQUIRE(!s.file.empty());
            FUZZ_REQUIRE(s.file.string().find('\\') == std::string::npos);
            FUZZ_REQUIRE(s.file.string().find('\0') == std::string::npos);
            FUZZ_REQUIRE(s.line >= 1);
            FUZZ_REQUIRE(s.offset >= 0 && (!s.end || *s.end >= s.offset));
            FUZZ_REQUIRE(s.gain >= 0.0 && s.gain <= 2.0 && s.pan >= -100.0 && s.pan <= 100.0);
            FUZZ_REQUIRE(0.0 <= s.low_velocity && s.low_velocity <= s.high_velocity && s.high_velocity <= 1.0);
            FUZZ_REQUIRE(s.sequence >= 1);
        }
        for (const std::size_t v : choose_variants(instrument)) FUZZ_REQUIRE(v < instrument.samples.size());
    }
    try {
        for (const std::size_t i : match_drums(library, {})) FUZZ_REQUIRE(i < library.instruments.size());
    } catch (const kit_error&) {
        // A library without a drum the names can find: the command names the choices.
    }
}
