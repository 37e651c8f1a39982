// The SFZ preprocessor: #define and #include as libraries use them, each line traced to the
// file and line it came from, and a clear refusal of loops, missing files and runaway text.
#include <gtest/gtest.h>

#include <map>

#include "kit_tool/library/sfz_preprocessor.h"
#include "kit_test_support.h"

namespace {

// Included files held in memory, by the path the preprocessor asks for.
struct memory_files {
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;

    sfz_file_reader reader()
    {
        return [this](const std::filesystem::path& path) {
            asked.push_back(path.string());
            const auto it = files.find(path.string());
            if (it == files.end()) throw kit_error("cannot open the library file '" + path.string() + "': No such file");
            return it->second;
        };
    }
};

// The text of line n (from 1) of the preprocessed source.
std::string line_of(const sfz_source& source, std::size_t n)
{
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) start = source.text.find('\n', start) + 1;
    return source.text.substr(start, source.text.find('\n', start) - start);
}

TEST(SfzPreprocessor, ReplacesDefinedVariablesAndKeepsEveryLineInItsPlace)
{
    memory_files none;
    const sfz_source source = preprocess_sfz("#define $KICK 36 // the kick\n"
                                             "#define $DIR ..\\Samples\\\n"
                                             "#define $PATH $DIR\n"
                                             "<region> key=$KICK sample=$PATH/kick.wav $UNDEFINED=1\n"
                                             "/* #define $KICK 99\n"
                                             "   #include \"never.sfz\" */ <region> key=$KICK // $KICK\n",
                                             "Programs/kit.sfz", none.reader());
    EXPECT_EQ(line_of(source, 4), "<region> key=36 sample=..\\Samples\\/kick.wav $UNDEFINED=1");
    // Commented out, the directives are neither followed nor read.
    EXPECT_EQ(line_of(source, 6), " <region> key=36 ");
    EXPECT_TRUE(none.asked.empty());
    ASSERT_EQ(source.line_count, 7u);
    for (std::size_t n = 1; n <= source.line_count; ++n) {
        EXPECT_EQ(source.origin(n).file, 0u);
        EXPECT_EQ(source.origin(n).line, n);
    }
    // One file's lines in order take one record, however many there are.
    EXPECT_EQ(source.runs.size(), 1u);
    EXPECT_EQ(sfz_place(source, 4), "'Programs/kit.sfz' line 4");
}

TEST(SfzPreprocessor, PastesNestedIncludesFromTheRootFilesFolderAndTracesTheirLines)
{
    memory_files disk;
    // The nested include names its path from the root's folder, not its own.
    disk.files["lib/Programs/maps/drums.sfz"] = "\xEF\xBB\xBF<group> key=$KICK\n#include \"maps/kick.sfz\"\n<group> key=38";
    disk.files["lib/Programs/maps/kick.sfz"] = "<region>\nsample=kick.wav";
    const sfz_source source = preprocess_sfz("#define $KICK 36\n#include \"maps\\drums.sfz\" <region> key=40\nend=1\n",
                                             "lib/Programs/kit.sfz", disk.reader());
    EXPECT_EQ(disk.asked, (std::vector<std::string>{"lib/Programs/maps/drums.sfz", "lib/Programs/maps/kick.sfz"}));
    ASSERT_EQ(source.files.size(), 3u);
    const struct {
        std::size_t output_line;
        const char* text;
        const char* place;
    } expected[] = {
        {3, "<group> key=36", "'lib/Programs/maps/drums.sfz' line 1"},
        {5, "<region>", "'lib/Programs/maps/kick.sfz' line 1"},
        {6, "sample=kick.wav", "'lib/Programs/maps/kick.sfz' line 2"},
        {8, "<group> key=38", "'lib/Programs/maps/drums.sfz' line 3"},
        {9, " <region> key=40", "'lib/Programs/kit.sfz' line 2"},
        {10, "end=1", "'lib/Programs/kit.sfz' line 3"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(line_of(source, e.output_line), e.text) << e.output_line;
        EXPECT_EQ(sfz_place(source, e.output_line), e.place) << e.output_line;
    }
}

TEST(SfzPreprocessor, RefusesLoopsMissingFilesBadDirectivesAndRunawayTextNamingFileAndLine)
{
    memory_files disk;
    disk.files["lib/a.sfz"] = "<group>\n#include \"b.sfz\"";
    disk.files["lib/b.sfz"] = "#include \"./a.sfz\"";
    disk.files["lib/self.sfz"] = "#include \"kit.sfz\"";
    // Each file includes the one below it ten times: 10^8 copies of a line, were it let through.
    for (int level = 0; level < 8; ++level) {
        std::string text;
        for (int i = 0; i < 10; ++i) text += "#include \"l" + std::to_string(level + 1) + ".sfz\"\n";
        disk.files["lib/l" + std::to_string(level) + ".sfz"] = text;
    }
    disk.files["lib/l8.sfz"] = "<region> sample=a.wav key=36\n";
    disk.files["lib/quarter.sfz"] = std::string(1 << 18, ' ');
    std::string five_quarters;
    for (int i = 0; i < 5; ++i) five_quarters += "#include \"quarter.sfz\"\n";
    std::string doubling = "#define $A 0123456789\n";
    for (int i = 0; i < 30; ++i) doubling += "#define $A $A$A\n";
    // Values of a quarter of the bound, copied: every copy counts.
    std::string copies = "#define $A 0123456789abcdef\n";
    for (int i = 0; i < 14; ++i) copies += "#define $A $A$A\n";
    for (int i = 0; i < 4; ++i) copies += "#define $B" + std::to_string(i) + " $A\n";
    disk.files["lib/utf16.sfz"] = std::string("\xFF\xFE<\0r\0", 6);

    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"\n#include \"a.sfz\"", "'lib/b.sfz' line 1: including 'lib/./a.sfz' makes a loop of includes ('lib/kit.sfz' -> "
                                 "'lib/a.sfz' -> 'lib/b.sfz' -> 'lib/./a.sfz')"},
        {"#include \"self.sfz\"", "'lib/self.sfz' line 1: including 'lib/kit.sfz' makes a loop"},
        {"<control>\n\n#include \"missing.sfz\"", "'lib/kit.sfz' line 3: cannot include 'missing.sfz': cannot open"},
        {"#include missing.sfz", "'lib/kit.sfz' line 1: '#include' needs the file's path in double quotes"},
        {"#include \"unclosed.sfz\n\"", "line 1: '#include' needs the file's path in double quotes"},
        {"#define KICK 36", "'lib/kit.sfz' line 1: '#define' needs a $NAME and its value"},
        {"#include \"l0.sfz\"", "'lib/l7.sfz' line 7: this is include number 10001, more than any library needs"},
        {five_quarters, "'lib/kit.sfz' line 4: with its includes and variables the text comes to more than 1 MB"},
        {doubling, "the variables grow past 1 MB"},
        {copies, "'lib/kit.sfz' line 18: the variables grow past 1 MB"},
        {"#include \"utf16.sfz\"", "'lib/utf16.sfz' is written in UTF-16"},
        {std::string("<\0r\0e\0g\0", 8), "'lib/kit.sfz' is written in UTF-16"},
    };
    for (const auto& c : cases) {
        // A limit of 1 MB in place of 64 MB, to keep the test quick.
        const std::string message =
            kit_test::kit_error_message([&] { preprocess_sfz(c.text, "lib/kit.sfz", disk.reader(), 1 << 20); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

}  // namespace
