// The SFZ preprocessor: #define and #include, done before the headers and opcodes are read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit_tool/input_file.h"

// Where a line of the preprocessed text was written: files[file], line line (from 1).
struct sfz_line_origin {
    std::size_t file = 0;
    std::size_t line = 1;
};

// Lines first_line, first_line + 1, ... of the text, up to the next run, come from lines
// origin.line, origin.line + 1, ... of one file. A run starts where an include starts or
// ends, so a file of a million blank lines takes one, not a million records.
struct sfz_line_run {
    std::size_t first_line = 1;
    sfz_line_origin origin;
};

struct sfz_source {
    // The text with comments blanked, directives done, $variables replaced and included files
    // pasted in where they are named. Only the blanks of comments and directives differ from
    // what the files hold, and every line of it comes from one line of one file.
    std::string text;
    std::vector<std::filesystem::path> files;  // files[0] is the .sfz file itself
    // By the same index: the line whose #include pasted the file in (files[0]'s is line 0).
    std::vector<sfz_line_origin> included_at;
    std::vector<sfz_line_run> runs;  // in text order, the first from line 1
    std::size_t line_count = 1;      // the text's lines: its newlines and one

    // Where line n (from 1) of the text comes from.
    sfz_line_origin origin(std::size_t line) const;
};

// Reads an included file whole; throws kit_error naming it when it cannot.
using sfz_file_reader = std::function<std::string(const std::filesystem::path&)>;

// Includes nested deeper than this are taken for a loop the paths did not show; more includes
// than kMaxSfzIncludes in all for one file included over and over. The largest libraries in
// use include a few hundred files.
inline constexpr std::size_t kMaxSfzIncludeDepth = 32;
inline constexpr std::size_t kMaxSfzIncludes = 10000;

// "#define $NAME value" gives $NAME the rest of its line (variables in it replaced as they
// stand then); a later $NAME, the longest run of letters, digits and '_' after a '$', is
// replaced by it, and one never defined stays as written. "#include "path"" pastes in the
// file at path, read by read_file, where a relative path starts from the folder of the .sfz
// file itself, also inside an included file; includes may nest. A UTF-8 byte-order mark at
// the start of a file is skipped. Throws kit_error naming the file and line of a loop of
// includes, a file that cannot be read, a directive without its name or quotes, a file
// written in UTF-16, too many includes, a text that comes to more than max_bytes, or
// variables whose values come to more than max_bytes in all, every #define counted.
sfz_source preprocess_sfz(std::string_view text, const std::filesystem::path& sfz_file, const sfz_file_reader& read_file,
                          std::size_t max_bytes = kMaxLibraryFileBytes);

// "'Programs/kit.sfz' line 12" for line n of the preprocessed text, control bytes escaped.
std::string sfz_place(const sfz_source& source, std::size_t line);
// The same for a line of one of its files.
std::string sfz_place(const sfz_source& source, sfz_line_origin origin);
