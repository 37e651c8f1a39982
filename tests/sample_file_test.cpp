// Reading kit files: lines, line ends, atof-style values, odd counts and files that are not there.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "audio/kit_problems.h"
#include "audio/sample_file.h"
#include "audio/value_parser.h"
#include "test_support.h"

namespace {

using test_support::temp_dir;
using test_support::write_file;

std::uint32_t bits_of(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What atof makes of the line, rounded to float as the loader stores it.
float atof_float(const std::string& line) { return static_cast<float>(std::atof(line.c_str())); }

float parsed_float(const std::string& line)
{
    return static_cast<float>(parse_value_line(line.data(), line.data() + line.size()).value);
}

// Reads text, a header and then the lines, in one piece, and holds each value to the bits
// that atof gives for its line.
void expect_values_as_atof(const std::string& text, const std::vector<std::string>& lines)
{
    sample record;
    sample_file_report report;
    sample_text_reader reader(record, report);
    reader.feed(text.data(), text.size());
    reader.finish();
    ASSERT_EQ(report.value_lines, lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float got = (i % 2 == 0 ? record.left : record.right)[i / 2];
        ASSERT_EQ(bits_of(got), bits_of(atof_float(lines[i]))) << '"' << lines[i] << "\" at value line " << i;
    }
}

}  // namespace

TEST(ValueParser, ConvertsAwkwardLinesExactlyAsAtof)
{
    const char* const lines[] = {
        "0.5", "-0.25", "0.1", "   1e-3xyz", "abc", "", "   ", "+", "-", ".", "-.", "+.5", "-.5e1", "5.", "1e",
        "1e+", "1e-", "1e+2", "1E2", "1e999", "-1e999", "1e-999", "1e-310", "4.9e-324", "3.4028235e38",
        "3.4028236e38", "1e39", "-0", "-0.0", "0x1p3", "+0x1p3", "-0X1.8p1", "+0X1.8P1", "0X1.8p1", "0x", "0xg", "inf", "-INF", "infinity",
        "infinit", "nan", "-nan", "NaN(123)", "nan(", "\t\v\f\r 2.5", "2.5\r", "12345678901234567890",
        "123456789012345678901234567890e-20", "0.000000000000000000000000000001", "9007199254740993",
        "9007199254740992e-22", "1e22", "1e23", "0.30000000000000004", "1.00000005960464477539062500001",
        "1.000000059604644775390625", "--1", "+-1", "1..2", "1.2.3", "  - 1", "7,5", "1_000", "١٢",
        "0000000000000000000000000001.5", ".0000000000000000000000000000000000000001e40"};
    for (const char* line : lines) {
        const std::string text(line);
        EXPECT_EQ(bits_of(parsed_float(text)), bits_of(atof_float(text))) << '"' << text << '"';
        char* stop = nullptr;
        std::strtod(text.c_str(), &stop);
        EXPECT_EQ(parse_value_line(text.data(), text.data() + text.size()).found, stop != text.c_str())
            << '"' << text << '"';
    }
}

TEST(ValueParser, AgreesWithAtofOnManyRandomLines)
{
    std::mt19937 random(12345);
    const std::string alphabet = "0123456789012345678901234567890123456789..eE+-  \tx";
    for (int n = 0; n < 200000; ++n) {
        std::string line;
        const int length = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) line.push_back(alphabet[random() % alphabet.size()]);
        ASSERT_EQ(bits_of(parsed_float(line)), bits_of(atof_float(line))) << '"' << line << '"';
    }
}

TEST(SampleTextReader, ReadsKitShapedLinesExactlyAsAtofDoes)
{
    // Lines of the shape kit files are made of, and near misses of it: a sign or none, a
    // digit, a point, 0 to 17 digits (past 15 the mantissa may pass 2^53), a CR LF or LF line
    // end, now and then an exponent or a trailing word. The reader takes most of them by its
    // quickest path; each must give what atof gives.
    std::mt19937 random(777);
    std::string text = "[kit]\n";
    std::vector<std::string> lines;
    for (int n = 0; n < 50000; ++n) {
        std::string line = random() % 2 ? "-" : (random() % 10 == 0 ? "+" : "");
        line += static_cast<char>('0' + random() % 10);
        line += '.';
        const int digits = static_cast<int>(random() % 18);
        for (int k = 0; k < digits; ++k) line += static_cast<char>('0' + random() % 10);
        if (random() % 20 == 0) line += "e-7";
        if (random() % 50 == 0) line += " x";
        lines.push_back(line);
        text += line + (random() % 4 == 0 ? "\r\n" : "\n");
    }
    expect_values_as_atof(text, lines);
}

TEST(SampleTextReader, ReadsSixteenDigitLinesNearFloatMidpointsAsAtofDoes)
{
    // A leading 9 and 15 fraction digits make a mantissa past 2^53, which no double holds
    // exactly; these lie so near the midpoint between two floats that rounding the mantissa
    // to a double first and then dividing lands on the other float. Hexadecimal lines with
    // a sign go to strtod like the others.
    const std::vector<std::string> lines = {"9.631584644317627",  "-9.042229175567627", "9.251137256622315",
                                            "-9.295326709747315", "9.841187000274659",  "9.890861988067627",
                                            "+0x1p3",             "-0x1.8p1",           "0.5"};
    std::string text = "[kit]\n";
    for (const std::string& line : lines) text += line + "\n";
    text += std::string(32, ' ') + "\n";  // the quickest path needs room to read ahead
    sample record;
    sample_file_report report;
    sample_text_reader reader(record, report);
    reader.feed(text.data(), text.size());
    reader.finish();
    ASSERT_EQ(report.value_lines, lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float got = (i % 2 == 0 ? record.left : record.right)[i / 2];
        EXPECT_EQ(bits_of(got), bits_of(atof_float(lines[i]))) << '"' << lines[i] << '"';
    }
    EXPECT_EQ(record.left[3], 8.0f);
}

TEST(SampleTextReader, ReadsEachLineShapeAtEveryPlaceInABlockAsAtofDoes)
{
    // Lines of the kit's shape and near misses of it: lone digits, too many digits for an exact mantissa,
    // no digit on a side of the point, a CR, blanks, trailing text, exponents of other
    // spellings or past the exact powers of ten. Each follows a filler line
    // whose length varies, so that each lands on every place of the 64-character blocks that
    // line ends are found in, and on their edges.
    const std::vector<std::string> lines = {
        "0.5", "-0.25", "0.123456789012345", "-0.1234567890123456", "8.999999999999999", "9.999999999999999",
        "9.007199254740993", "9.007199254740992", "0.", "-0.", ".5", "-.5", "0.5\r", " 0.5", "0.5 ", "0.5e3",
        "-0.000000000000001", "-0.0", "0.000000000000000", "5.000000000000000", "1.5", "12.5", "+0.5", "--0.5",
        "-", "", "0.1a", "0.1/", "0.1:", "0:1", "/.5", "0x1p3", "0.0000000000000000001", "7.1234567",
        "7.274537e-08", "-8.0418096e-05", "9.99999999999999e-08", "1.2345678e-15", "1.23456789e-15", "1.5e-22",
        "1.0e-00", "-0.0e-05", "1.5e-7", "1.5e+02", "1.5E-07", "1.5e-0x", "12.5e-05", "e-05", "1.e-05",
        "-1.5e-05\r", "1.5e--5", "1.5ee-05", "0", "-0", "7", "-3", "00", "-00", "0\r", "0 ", "+0", "0e-05"};
    std::string text = "[kit]\n";
    std::vector<std::string> written;
    for (int place = 0; place < 70; ++place)
        for (const std::string& line : lines) {
            written.push_back(std::to_string(place % 10) + "." + std::string(static_cast<std::size_t>(place % 17), '7'));
            written.push_back(line);
        }
    for (const std::string& line : written) text += line + "\n";
    expect_values_as_atof(text, written);
}

TEST(ValueParser, EachLineReaderReadsKitLinesAsAtofDoesAndStopsAtTheSameLines)
{
    // The other tests read through the reader this processor is given; here each reader it
    // can run reads the same lines: the kit's shape with every length, sign and exponent, and
    // now and then a near miss, where a reader stops and the slow path reads the line.
    std::mt19937 random(4242);
    const char* const near_misses[] = {"0", "-0", "1.", ".5", "1.5e+05", "12.5", "1.000000000000000", "+0.5",
                                       "0.5\r", "1.5e-5", "-", "", "0.5 "};
    std::vector<std::string> lines;
    std::string text;
    for (int n = 0; n < 20000; ++n) {
        std::string line = random() % 2 ? "-" : "";
        line += static_cast<char>('0' + random() % 10);
        line += '.';
        const auto digits = 1 + random() % 14;
        for (unsigned k = 0; k < digits; ++k) line += static_cast<char>('0' + random() % 10);
        if (random() % 10 == 0) {
            // Mostly as a kit writes them, e-05 to e-09; now and then past the exact powers
            // of ten, or with one digit.
            const auto exponent = 5 + random() % (random() % 8 ? 5 : 20);
            line += (exponent < 10 && random() % 20 != 0 ? "e-0" : "e-") + std::to_string(exponent);
        }
        if (random() % 50 == 0) line = near_misses[random() % std::size(near_misses)];
        lines.push_back(line);
        text += line + "\n";
    }
    text += std::string(96, ' ');  // the room a reader reads ahead into
    std::vector<line_reader> readers;
    if (best_line_reader() == line_reader::avx2) readers = {line_reader::ssse3, line_reader::avx2};
    if (best_line_reader() == line_reader::ssse3) readers = {line_reader::ssse3};
    if (readers.empty()) GTEST_SKIP() << "this processor reads every line through fast_float";
    std::vector<std::vector<std::size_t>> stops(readers.size());
    for (std::size_t r = 0; r < readers.size(); ++r) {
        const char* p = text.data();
        std::size_t at = 0;
        float out[1024];
        while (at < lines.size()) {
            const std::size_t got = scan_fraction_lines(p, text.data() + text.size(), out, std::size(out), readers[r]);
            for (std::size_t i = 0; i < got; ++i)
                ASSERT_EQ(bits_of(out[i]), bits_of(atof_float(lines[at + i])))
                    << '"' << lines[at + i] << "\" with reader " << static_cast<int>(readers[r]);
            at += got;
            if (std::size(out) - got < kFractionLinesAtOnce || at == lines.size()) continue;  // out of room
            stops[r].push_back(at);
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(text.data() + text.size() - p))) + 1;
            ++at;
        }
        EXPECT_LT(stops[r].size(), lines.size() / 20) << "most lines are of the shape the readers take";
        EXPECT_GT(stops[r].size(), 100u) << "the near misses stop a reader";
    }
    for (std::size_t r = 1; r < readers.size(); ++r) EXPECT_EQ(stops[r], stops[0]);
}

TEST(ValueParser, StopsAtAZeroCharacterAsAtofDoes)
{
    const std::string line("12\0" "34", 5);
    EXPECT_EQ(parsed_float(line), 12.0f);
}

struct file_case {
    const char* name;
    std::string bytes;
    std::string header;
    channel left;
    channel right;
};

class SampleFile : public ::testing::TestWithParam<file_case> {};

TEST_P(SampleFile, ReadsTheHeaderAndAlternatesTheChannels)
{
    const file_case& c = GetParam();
    const temp_dir dir;
    write_file(dir / "kit.txt", c.bytes);
    sample record;
    const sample_file_report report = load_sample(record, (dir / "kit.txt").c_str());
    EXPECT_TRUE(report.opened);
    EXPECT_EQ(record.header, c.header);
    EXPECT_EQ(record.left, c.left);
    EXPECT_EQ(record.right, c.right);
    EXPECT_EQ(report.value_lines, c.left.size() + c.right.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SampleFile,
    ::testing::Values(
        file_case{"ThreeLines", "H\n0.5\n-0.25\n", "H", {0.5f}, {-0.25f}},
        file_case{"NoFinalLineBreak", "H\n0.5\n-0.25", "H", {0.5f}, {-0.25f}},
        file_case{"CarriageReturns", "Head\r\n0.5\r\n-0.25\r\n", "Head", {0.5f}, {-0.25f}},
        file_case{"HeaderOnly", "just a header\n", "just a header", {}, {}},
        file_case{"HeaderOnlyNoLineBreak", "just a header", "just a header", {}, {}},
        file_case{"Empty", "", "", {}, {}},
        file_case{"BlankValueLineIsZero", "H\n0.5\n\n0.75\n0.125\n", "H", {0.5f, 0.75f}, {0.0f, 0.125f}},
        file_case{"OddCountLeavesLeftLonger", "H\n1\n2\n3\n", "H", {1.0f, 3.0f}, {2.0f}},
        file_case{"AtofStyleLines", "H\nabc\n   1e-3xyz\n0.1\n+2.5e0\n", "H", {0.0f, 0.1f}, {0.001f, 2.5f}},
        file_case{"LoneCarriageReturnStaysInTheHeader", "H\r", "H\r", {}, {}},
        file_case{"EmptyFirstLine", "\n1\n2\n", "", {1.0f}, {2.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleFile, ReadsLinesThatCrossTheReadBuffer)
{
    // Far more than one read's worth, with values of every length.
    std::string text = "[big]\n";
    std::vector<float> expected;
    for (int k = 0; k < 300000; ++k) {
        const float value = static_cast<float>(k % 1000) / 997.0f - 0.5f;
        char line[40];
        std::snprintf(line, sizeof line, "%.9g\n", static_cast<double>(value));
        text += line;
        expected.push_back(value);
    }
    const temp_dir dir;
    write_file(dir / "big.txt", text);
    sample record;
    load_sample(record, (dir / "big.txt").c_str());
    ASSERT_EQ(record.left.size() + record.right.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ((k % 2 == 0 ? record.left : record.right)[k / 2], expected[k]) << "value " << k;
}

TEST(SampleFile, AppendsToARecordThatAlreadyHoldsValues)
{
    const temp_dir dir;
    write_file(dir / "a.txt", "first\n1\n2\n");
    write_file(dir / "b.txt", "second\n3\n4\n5\n6\n");
    sample record;
    load_sample(record, (dir / "a.txt").c_str());
    load_sample(record, (dir / "b.txt").c_str());
    EXPECT_EQ(record.header, "second");
    EXPECT_EQ(record.left, (channel{1, 3, 5}));
    EXPECT_EQ(record.right, (channel{2, 4, 6}));
}

TEST(SampleFile, LeavesTheRecordUntouchedWhenTheFileCannotBeOpened)
{
    const temp_dir dir;
    std::filesystem::create_directory(dir / "folder.txt");
    for (const std::string& name : {std::string("missing.txt"), std::string("folder.txt")}) {
        sample record;
        record.header = "kept";
        record.left = {0.5f};
        record.right = {0.25f};
        const sample_file_report report = load_sample(record, (dir / name).c_str());
        EXPECT_FALSE(report.opened) << name;
        EXPECT_EQ(report.open_error, name == "missing.txt" ? ENOENT : EISDIR);
        EXPECT_EQ(record.header, "kept");
        EXPECT_EQ(record.left, channel{0.5f});
        EXPECT_EQ(record.right, channel{0.25f});
    }
}

TEST(SampleFile, ReadsNothingFromAFileThatIsNotRegular)
{
    const temp_dir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    for (const char* path : {"/dev/zero", "/dev/null"}) {
        sample record;
        record.header = "kept";
        const sample_file_report report = load_sample(record, path);
        EXPECT_TRUE(report.not_regular) << path;
        EXPECT_FALSE(report.opened) << path;
        EXPECT_EQ(record.header, "kept");
    }
    sample record;
    EXPECT_TRUE(load_sample(record, (dir / "fifo.txt").c_str()).not_regular);  // returns at once, no writer needed
    EXPECT_TRUE(record.left.empty());
}

TEST(SampleFile, ReportsAFileWhoseLengthDiffersFromItsSizeWhenOpened)
{
    // The kernel's status files say they are empty, then hold text: to the reader that is a
    // file that changed while it was read.
    sample record;
    const sample_file_report report = load_sample(record, "/proc/self/status");
    ASSERT_TRUE(report.opened);
    EXPECT_TRUE(report.changed_while_read);

    const temp_dir dir;
    write_file(dir / "steady.txt", "H\n0.5\n0.25\n");
    EXPECT_FALSE(load_sample(record, (dir / "steady.txt").c_str()).changed_while_read);
}

TEST(SampleFile, KeepsValuesPastTheBoundAtItAndReadsNotANumberAsZero)
{
    const temp_dir dir;
    write_file(dir / "bad.txt", "H\nx\n1e39\nnan\n\n-3.0e38\n1000\n-inf\n");
    sample record;
    const sample_file_report report = load_sample(record, (dir / "bad.txt").c_str());
    EXPECT_EQ(report.value_lines, 7u);
    EXPECT_EQ(report.lines_without_number, 2u);
    EXPECT_EQ(report.values_out_of_range, 3u);
    EXPECT_EQ(report.first_out_of_range_line, 3u);
    EXPECT_EQ(report.values_not_a_number, 1u);
    EXPECT_EQ(report.first_not_a_number_line, 4u);
    EXPECT_EQ(record.left, (channel{0.0f, 0.0f, -1000.0f, -1000.0f}));
    EXPECT_EQ(record.right, (channel{1000.0f, 0.0f, 1000.0f}));
}

TEST(SampleFile, BoundsValuesAmongManyPlainLinesAndNamesTheFirstLine)
{
    // Plain decimal lines are read many at a time: values past the bound there are kept at it
    // and counted, with their lines, as on any other line.
    const temp_dir dir;
    std::string text = "H\n";
    for (int k = 0; k < 3000; ++k) text += k == 1500 ? "3e38\n" : k == 2501 ? "-2000.5\n" : "0.25\n";
    write_file(dir / "loud.txt", text);
    sample record;
    const sample_file_report report = load_sample(record, (dir / "loud.txt").c_str());
    EXPECT_EQ(report.values_out_of_range, 2u);
    EXPECT_EQ(report.first_out_of_range_line, 1502u);
    ASSERT_EQ(record.left.size(), 1500u);
    EXPECT_EQ(record.left[750], 1000.0f);
    EXPECT_EQ(record.right[1250], -1000.0f);
    EXPECT_EQ(record.right[1251], 0.25f);
}

TEST(SampleFile, RefusesAFileTooLargeToBeADrumHitWithoutReadingIt)
{
    // Sparse files of NULs: just past the bound, and 4 GiB.
    const temp_dir dir;
    for (const std::uint64_t size : {kMaxKitFileBytes + 1, std::uint64_t{4} << 30}) {
        const std::filesystem::path path = dir / "huge.txt";
        write_file(path, "");
        std::filesystem::resize_file(path, size);
        sample record;
        record.header = "kept";
        const sample_file_report report = load_sample(record, path.c_str());
        EXPECT_TRUE(report.opened);
        EXPECT_EQ(report.too_large_bytes, size);
        EXPECT_EQ(record.header, "kept") << "the file was read";
        EXPECT_TRUE(record.left.empty());
        const std::vector<std::string> problems = sample_file_problems(report, record);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("too large to be a drum hit"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find("files over 64 MB are not read"), std::string::npos) << problems[0];
    }
}

TEST(SampleFile, KeepsLittleOfALineThatNeverEnds)
{
    // A megabyte of NULs before the first line feed, and a value line padded past the bound:
    // the memory kept follows the values, and the values are still read.
    const temp_dir dir;
    std::string text(std::size_t{1} << 20, '\0');
    text += "\n0.5" + std::string(kMaxLineBytes * 2, ' ') + "\n0.25\n";
    write_file(dir / "long.txt", text);
    sample record;
    const sample_file_report report = load_sample(record, (dir / "long.txt").c_str());
    EXPECT_LE(record.header.size(), kMaxLineBytes);
    EXPECT_EQ(report.value_lines, 2u);
    EXPECT_EQ(report.lines_without_number, 0u);
    EXPECT_EQ(record.left, channel{0.5f});
    EXPECT_EQ(record.right, channel{0.25f});
}

namespace {

// Exits 3 when loading the file under an address-space limit 40 MiB above what the process
// holds ran out of memory with an error naming the file.
[[noreturn]] void load_under_a_memory_limit(const std::string& path)
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto limit_bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (40 << 20);
    const rlimit limit{limit_bytes, limit_bytes};
    setrlimit(RLIMIT_AS, &limit);
    sample record;
    try {
        load_sample(record, path.c_str());
    } catch (const kit_file_out_of_memory& e) {
        std::exit(e.path() == path && record.left.capacity() == 0 ? 3 : 4);
    } catch (...) {
        std::exit(6);
    }
    std::exit(5);
}

}  // namespace

TEST(SampleFile, NamesTheFileWhenTheMemoryRunsOutWhileReadingIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory";
#endif
    // Twelve million values: 48 MB of floats.
    const temp_dir dir;
    std::string text = "H\n";
    for (int k = 0; k < 12000000; ++k) text += "0\n";
    write_file(dir / "big.txt", text);
    EXPECT_EXIT(load_under_a_memory_limit((dir / "big.txt").string()), ::testing::ExitedWithCode(3), "");
}

namespace {

// The one problem a report with a single count set gives, and the record length's.
std::string only_problem(const sample_file_report& report, std::size_t frames = 2)
{
    sample record;
    record.left.assign(frames, 0.5f);
    record.right.assign(frames, 0.5f);
    const std::vector<std::string> problems = sample_file_problems(report, record);
    return problems.size() == 1 ? problems[0] : "(" + std::to_string(problems.size()) + " problems)";
}

sample_file_report counted(std::uint64_t sample_file_report::*count, std::uint64_t n)
{
    sample_file_report report;
    report.opened = true;
    report.value_lines = 4;
    report.*count = n;
    report.first_out_of_range_line = 3;
    report.first_not_a_number_line = 5;
    return report;
}

}  // namespace

TEST(KitFileProblems, CountOneAsOneAndManyAsMany)
{
    const struct {
        std::uint64_t sample_file_report::*count;
        std::uint64_t n;
        const char* said;
    } cases[] = {
        {&sample_file_report::lines_without_number, 1, "has 1 value line that is not a number; it is read as 0.0"},
        {&sample_file_report::lines_without_number, 2, "has 2 value lines that are not numbers; they are read as 0.0"},
        {&sample_file_report::values_out_of_range, 1,
         "has 1 value beyond ±1000 (60 dB over full scale), on line 3; it is played as ±1000"},
        {&sample_file_report::values_out_of_range, 7,
         "has 7 values beyond ±1000 (60 dB over full scale), the first on line 3; they are played as ±1000"},
        {&sample_file_report::values_not_a_number, 1, "has 1 value that is not a number, on line 5; it is played as 0.0"},
        {&sample_file_report::values_not_a_number, 2,
         "has 2 values that are not a number, the first on line 5; they are played as 0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(only_problem(counted(c.count, c.n)), c.said);
}

TEST(KitFileProblems, ShowEnoughDigitsThatAFileJustOverFiveSecondsIsOver)
{
    sample_file_report clean;
    clean.opened = true;
    clean.value_lines = 2;
    const struct {
        std::size_t frames;
        const char* said;
    } cases[] = {
        {kMaxKitFrames + 1, "is 5.00002 s long; past 5 s a hit near the track's end is cut off"},
        {kMaxKitFrames + 100, "is 5.002 s long; past 5 s a hit near the track's end is cut off"},
        {kMaxKitFrames + 441, "is 5.01 s long; past 5 s a hit near the track's end is cut off"},
        {230000, "is 5.22 s long; past 5 s a hit near the track's end is cut off"},
    };
    for (const auto& c : cases) EXPECT_EQ(only_problem(clean, c.frames), c.said) << c.frames << " frames";
    EXPECT_EQ(kit_seconds(5.0), "5.00");
    EXPECT_EQ(kit_seconds(4.999), "5.00") << "under the bound, two decimals as before";
    EXPECT_EQ(kit_seconds(5.0 + 1.0 / 192000), "5.00001");
}

namespace {

// The value the reader gives line, the one value line of "H\n" line "\n0.75\n", fed in two
// pieces split at the byte given (or in one piece at 0), and whether it found a number.
std::pair<float, bool> read_split(const std::string& line, std::size_t split)
{
    const std::string text = "H\n" + line + "\n0.75\n";
    sample record;
    sample_file_report report;
    sample_text_reader reader(record, report);
    if (split == 0) {
        reader.feed(text.data(), text.size());
    } else {
        reader.feed(text.data(), split);
        reader.feed(text.data() + split, text.size() - split);
    }
    reader.finish();
    EXPECT_EQ(record.right, channel{0.75f}) << "the line after it";
    return {record.left.empty() ? -99.0f : record.left[0], report.lines_without_number == 0};
}

}  // namespace

TEST(SampleTextReader, ReadsALineOverTheLineBoundTheSameWhereverAPieceEnds)
{
    const std::string blanks(70000, ' ');
    std::string mixed_space;
    for (int k = 0; k < 14000; ++k) mixed_space += " \t\v\f\r";
    const struct {
        const char* name;
        std::string line;
        bool as_atof;  // false: a number whose own text passes the bound
    } cases[] = {
        {"long blanks before the number", blanks + "0.5", true},
        {"every kind of white space before it", mixed_space + "-0.25e-1", true},
        {"long blanks after it", "0.125" + blanks, true},
        {"blanks on both sides and text after", blanks + "0.5" + blanks + "x", true},
        {"a plus sign after long blanks", blanks + "+0.375", true},
        {"only blanks", blanks, true},
        {"a carriage return after long blanks", "0.5" + blanks + "\r", true},
        {"a number of 70000 digits", "0." + std::string(69995, '0') + "5e69995", false},
    };
    for (const auto& c : cases) {
        const std::size_t at = 2 + c.line.find_first_not_of(" \t\v\f\r");  // the number, in the text
        std::vector<std::size_t> splits = {0, 3, 2 + 100, 2 + kMaxLineBytes - 1, 2 + kMaxLineBytes, 2 + kMaxLineBytes + 1,
                                           at, at + 1, at + 3, 2 + c.line.size(), 2 + c.line.size() + 1};
        const auto whole = read_split(c.line, 0);
        if (c.as_atof) {
            EXPECT_EQ(bits_of(whole.first), bits_of(atof_float(c.line))) << c.name;
            EXPECT_EQ(whole.second, c.line.find_first_not_of(" \t\v\f\r") != std::string::npos) << c.name;
        }
        for (const std::size_t split : splits) {
            if (split >= c.line.size() + 8) continue;
            const auto piece = read_split(c.line, split);
            EXPECT_EQ(bits_of(piece.first), bits_of(whole.first)) << c.name << ", split at " << split;
            EXPECT_EQ(piece.second, whole.second) << c.name << ", split at " << split;
        }
    }
}

TEST(SampleTextReader, ReadsALineWithBlanksInsideItAsAtofWhereverAPieceEnds)
{
    // A number ends at the first blank after it, in whichever piece that blank lies: "0.5 7" is
    // 0.5 split before the blank too, never 0.57.
    for (const std::string line : {"0.5 7", "-0.25\t3", "  0.125  9", "1e-3 x", "0.5 7\r", "7 0.5", " \t0.75 \t 1",
                                   "0.5e 3", "-0 .5", "12 34 56"}) {
        const auto whole = read_split(line, 0);
        EXPECT_EQ(bits_of(whole.first), bits_of(atof_float(line))) << '"' << line << '"';
        for (std::size_t split = 1; split < 2 + line.size() + 2; ++split) {
            const auto piece = read_split(line, split);
            EXPECT_EQ(bits_of(piece.first), bits_of(whole.first)) << '"' << line << "\" split at " << split;
            EXPECT_TRUE(piece.second) << '"' << line << "\" split at " << split;
        }
    }
}

TEST(SampleFile, ReadsALineOverTheLineBoundAsAtofWhereItCrossesAReadPiece)
{
    // Plain lines up to some 1000 bytes before the first 256 KiB piece ends, then 70000 blanks
    // and a number: the line starts in one piece and its number lies in the next.
    std::string text = "H\n";
    while (text.size() < (std::size_t{256} << 10) - 1000) text += "0.1\n";
    const std::size_t lines_before = (text.size() - 2) / 4;
    text += std::string(70000, ' ') + "-0.625\n0.75\n";
    const temp_dir dir;
    write_file(dir / "long.txt", text);
    sample record;
    const sample_file_report report = load_sample(record, (dir / "long.txt").c_str());
    EXPECT_EQ(report.value_lines, lines_before + 2);
    EXPECT_EQ(report.lines_without_number, 0u);
    const std::size_t k = lines_before;
    EXPECT_EQ((k % 2 == 0 ? record.left : record.right)[k / 2], -0.625f);
    EXPECT_EQ(((k + 1) % 2 == 0 ? record.left : record.right)[(k + 1) / 2], 0.75f);
}
