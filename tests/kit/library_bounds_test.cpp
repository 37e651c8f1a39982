// Small or hostile libraries that once took gigabytes or hours: each recipe is refused by name
// within a bound on memory and processor time, which the program before the bounds broke
// (4 GB and a minute for the #define copies, 1.2 GB for the blank lines, 417 MB and 530 MB for
// the regions, hours in the player for the presets).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "kit_test_support.h"
#include "tiny_soundfont.h"

namespace {

// The program's own room (its libraries take some 45 MB of address space), and how many times
// a library's size it may take beyond that.
constexpr std::size_t kProgramMegabytes = 64;
constexpr std::size_t kTimesTheLibrary = 4;
constexpr int kCpuSeconds = 20;

struct recipe {
    const char* what;
    std::string file_name;
    std::string text;
    const char* says;
    std::map<std::string, std::string> beside{};  // other files in the library's folder
    // The text the library comes to, where it is more than its files: ten includes of a 4 MB
    // file make 40 MB, and variables may hold 64 MB.
    std::size_t expands_to_megabytes = 0;
};

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::string doubling_defines_and_copies()
{
    std::string text = "#define $a0 0123456789abcdef\n";
    for (int i = 1; i <= 22; ++i)
        text += "#define $a" + std::to_string(i) + " $a" + std::to_string(i - 1) + "$a" + std::to_string(i - 1) + "\n";
    for (int i = 0; i < 60; ++i) text += "#define $b" + std::to_string(i) + " $a22\n";
    return text;
}

std::string presets_font(std::size_t presets)
{
    kit_test::tiny_soundfont font;
    font.extra_presets = presets;
    return font.bytes();
}

TEST(LibraryBounds, HostileRecipesAreRefusedWithinMemoryAndTime)
{
    const std::string region = "<region> sample=kick.wav key=36 lovel=1\n";
    const recipe recipes[] = {
        {"22 doubling #defines and 60 copies of the last", "defines.sfz", doubling_defines_and_copies(),
         "defines.sfz' line 23: the variables grow past 64 MB", {}, 64},
        {"63 MB of blank lines", "blank.sfz", std::string(std::size_t{63} << 20, '\n'),
         "cannot tell which instrument of"},
        {"a million regions", "regions.sfz", repeated(region, 1000000),
         "line 131073: this is region number 131073 with a sample"},
        {"ten includes of 100,000 regions", "includes.sfz", repeated("#include \"regions.sfz\"\n", 10),
         "regions.sfz' line 31073: this is region number 131073",
         {{"regions.sfz", repeated(region, 100000)}}, 40},
        {"a million presets", "presets.sf2", presets_font(1000000),
         "is a damaged SoundFont: it holds 1000001 presets, more than any real font"},
    };
    for (const recipe& r : recipes) {
        kit_test::temp_folder folder;
        const std::filesystem::path library = folder / r.file_name;
        kit_test::write_file(library, r.text);
        std::size_t bytes = r.text.size();
        for (const auto& [name, text] : r.beside) {
            kit_test::write_file(folder / name, text);
            bytes += text.size();
        }
        const std::size_t megabytes =
            kProgramMegabytes + kTimesTheLibrary * std::max(bytes >> 20, r.expands_to_megabytes);
        const kit_test::run_result run = kit_test::run_kit_program_within(
            {"from-library", (folder / "kit").string(), library.string(), "--dry-run"}, megabytes, kCpuSeconds);
        EXPECT_EQ(run.exit_status, 1) << r.what << ": " << run.err.substr(0, 400);
        EXPECT_NE(run.err.find(r.says), std::string::npos) << r.what << ": " << run.err.substr(0, 400);
        EXPECT_LT(run.err.size(), 2000u) << r.what;
    }
}

}  // namespace
