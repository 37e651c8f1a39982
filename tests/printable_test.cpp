// Text from files and users printed safely: control bytes escaped, long values cut.
#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct printable_case {
    std::string input;
    std::string expected;
};

TEST(Printable, EscapesControlBytesAndBackslashesAndKeepsTheRest) {
    const printable_case cases[] = {
        {"kick.wav", "kick.wav"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9 \xff\xfe", "caf\xc3\xa9 \xff\xfe"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.input), c.expected) << c.expected;
}

TEST(Printable, CutsALongValueAndSaysHowLongItWas) {
    const std::string huge(1'000'000, 'x');
    const std::string shown = printable(huge);
    EXPECT_EQ(shown, std::string(kPrintableMaxBytes, 'x') + "...[cut, 1000000 bytes in all]");
    EXPECT_EQ(printable(std::string(kPrintableMaxBytes, 'y')), std::string(kPrintableMaxBytes, 'y'));
    EXPECT_EQ(printable("abcdef", 3), "abc...[cut, 6 bytes in all]");
}

TEST(Printable, TakesAPathAsItsBytes) {
    EXPECT_EQ(printable_path(std::filesystem::path("dir/\x1b[2Jname.sfz")), "dir/\\x1b[2Jname.sfz");
}

}  // namespace
