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
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.input), c.expected) << c.expected;
}

TEST(Printable, KeepsWellFormedUtf8AndEscapesC1ControlsAndInvalidBytes) {
    const printable_case cases[] = {
        // Two-, three- and four-byte characters, the first and last of the range included.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x81"},
        {"\xc2\xa0\xf4\x8f\xbf\xbf", "\xc2\xa0\xf4\x8f\xbf\xbf"},
        // C1 controls: CSI and OSC open terminal sequences as ESC [ and ESC ] do.
        {"a\xc2\x9b" "2Jb", "a\\xc2\\x9b2Jb"},
        {"\xc2\x9d" "0;owned\xc2\x9c", "\\xc2\\x9d0;owned\\xc2\\x9c"},
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        // Bytes that start no character: stray, overlong, surrogate, beyond U+10FFFF, cut short.
        {"\xff\xfe", "\\xff\\xfe"},
        {"x\x9by", "x\\x9by"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xe2\x82z", "\\xe2\\x82z"},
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
