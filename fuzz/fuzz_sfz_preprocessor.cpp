// Fuzzes the SFZ preprocessor: the input is a root .sfz file and the files it may include,
// separated by lines "#file"; the Nth after the root is "N.sfz" in the root's folder. Any bytes
// give a text whose every line is traced to a file and line that exist, within the size bound,
// that the SFZ reader then reads or refuses by name; or a refusal that names a file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/sfz_preprocessor.h"
#include "kit_tool/library/sfz_reader.h"

namespace {

// Small, so that runaway includes and variables reach the bound quickly.
constexpr std::size_t kMaxBytes = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> files;
    std::string_view root;
    {
        std::size_t start = 0, index = 0;
        for (;;) {
            const std::size_t cut = input.find("\n#file\n", start);
            const std::string_view piece = input.substr(start, cut == std::string_view::npos ? cut : cut - start);
            if (index == 0)
                root = piece;
            else
                files["lib/Programs/" + std::to_string(index) + ".sfz"] = std::string(piece);
            ++index;
            if (cut == std::string_view::npos) break;
            start = cut + 7;
        }
    }
    const sfz_file_reader reader = [&](const std::filesystem::path& file) -> std::string {
        const auto it = files.find(file.string());
        if (it == files.end()) throw kit_error("cannot open the library file '" + file.string() + "'");
        return it->second;
    };
    const auto names_a_file = [](std::string_view message) { return message.starts_with("'lib/Programs/"); };

    try {
        const sfz_source source = preprocess_sfz(root, "lib/Programs/kit.sfz", reader, kMaxBytes);
        // One growth past the bound is possible before it is caught: a line or a value.
        FUZZ_REQUIRE(source.text.size() <= 2 * kMaxBytes + input.size());
        FUZZ_REQUIRE(!source.files.empty() && source.files[0] == "lib/Programs/kit.sfz");
        for (std::size_t f = 1; f < source.files.size(); ++f) FUZZ_REQUIRE(files.count(source.files[f].string()) == 1);
        std::size_t newlines = 0;
        for (const char c : source.text) newlines += c == '\n';
        FUZZ_REQUIRE(source.line_count == newlines + 1);
        FUZZ_REQUIRE(source.included_at.size() == source.files.size());
        FUZZ_REQUIRE(!source.runs.empty() && source.runs.front().first_line == 1);
        // A run for each include's start and end at most, not one for each line.
        FUZZ_REQUIRE(source.runs.size() <= 2 * source.files.size() - 1);
        for (std::size_t n = 1; n <= source.line_count; ++n) {
            const sfz_line_origin origin = source.origin(n);
            FUZZ_REQUIRE(origin.file < source.files.size());
            FUZZ_REQUIRE(origin.line >= 1);
        }
        try {
            parse_sfz(root, "lib/Programs/kit.sfz", reader);
        } catch (const kit_error& e) {
            FUZZ_REQUIRE(names_a_file(e.what()));
        }
    } catch (const kit_error& e) {
        FUZZ_REQUIRE(names_a_file(e.what()));
    }
    return 0;
}
