// Reading the drum instruments of an SFZ file: its regions, what they inherit from the
// <control>, <global>, <master> and <group> headers above them, and the key each sits on.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "kit_tool/input_file.h"
#include "kit_tool/library/sample_library.h"
#include "kit_tool/library/sfz_preprocessor.h"

// Real libraries map a few thousand regions; more regions with a sample than this are refused,
// so that a file of nothing but regions cannot take many times its size in memory.
inline constexpr std::size_t kMaxSfzRegions = std::size_t{1} << 17;

// A MIDI key written as a number (0 to 127) or as a note name with c4 = 60: c, c#, db, ...
// b, then the octave from -1 to 9. Nothing when it is neither, or lies outside 0 to 127.
std::optional<int> parse_key(std::string_view text);

// The instruments of the SFZ text, one per key in the order the keys first appear; sfz_file
// names the file in messages, and the samples' paths (after default_path) and the included
// files' paths start from its folder. The text is first preprocessed (#define, #include,
// read with read_file). A region plays on the key it is mapped to alone; one spread over
// several keys sits on its pitch_keycenter, where it sounds as recorded. offset and end
// trim its sample, volume and amplitude set its gain and pan its place; the pitch opcodes
// that would change its pitch are kept in its instrument's unapplied list. Unknown opcodes
// and headers are ignored. Throws kit_error naming the file and line of a malformed header,
// key, velocity, sequence position, number or directive, of the region past kMaxSfzRegions,
// or of what preprocess_sfz refuses.
sample_library parse_sfz(std::string_view text, const std::filesystem::path& sfz_file,
                         const sfz_file_reader& read_file = read_library_text);
