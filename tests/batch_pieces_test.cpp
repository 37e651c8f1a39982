// The batch's pieces: CSV records, good and bad rows, the shards' split, the index's lines and the progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/csv_records.h"
#include "batch/manifest.h"
#include "batch/progress_line.h"
#include "batch/run_index.h"
#include "batch/shards.h"
#include "score/drum_kit.h"
#include "test_support.h"

namespace {

using test_support::temp_dir;

// Checks the parts of a batch run one by one, without rendering audio. CSV text becomes records,
// and a manifest's records become rows with arguments, answers and file names; rows are then
// divided among shards, logged in an index and counted on a progress line. The parsing tests loop
// over tables like this one, which pairs a text with its expected records and error. Manifest rows
// are checked against real kit folders, so those tests first build a tiny kit in a temporary
// folder and pass that folder as the place where relative paths start.
struct csv_case {
    const char* text;
    std::vector<std::vector<std::string>> fields;
    // Counted from 1 and parallel to fields, so both lists need the same length.
    std::vector<int> lines;
    const char* error;  // the start of the error, or nullptr
};

TEST(CsvRecords, ReadAsRfc4180HasThemWithTheLineEachStartsOn)
{
    const csv_case cases[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}, nullptr},
        {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}, nullptr},
        {"\xEF\xBB\xBF" "a\n\n\nb\n", {{"a"}, {"b"}}, {1, 4}, nullptr},
        {"a,,\n", {{"a", "", ""}}, {1}, nullptr},
        {"\"x,y\",\"say \"\"hi\"\"\"\n2,3\n", {{"x,y", "say \"hi\""}, {"2", "3"}}, {1, 2}, nullptr},
        {"\"two\nlines\",b\nnext,c\n", {{"two\nlines", "b"}, {"next", "c"}}, {1, 3}, nullptr},
        {"\"\"\n", {{""}}, {1}, nullptr},
        {"a,\"open\n", {}, {}, "line 1: a quoted field is never closed"},
        {"a\nb\"c\n", {{"a"}}, {1}, "line 2: a field holds a \""},
        {"\"a\"b\n", {}, {}, "line 1: text follows a closing quote"},
    };
    for (const csv_case& c : cases) {
        SCOPED_TRACE(c.text);
        const csv_records read = read_csv(c.text);
        if (c.error) {
            // A search from the end limited to position 0 can match only at the start, so this is
            // a prefix test.
            EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
        } else {
            EXPECT_EQ(read.error, "");
        }
        // Checked for failing texts too, and fatal on a mismatch because the loop below indexes
        // read.records by the expected count.
        ASSERT_EQ(read.records.size(), c.fields.size());
        for (std::size_t k = 0; k < c.fields.size(); ++k) {
            EXPECT_EQ(read.records[k].fields, c.fields[k]);
            EXPECT_EQ(read.records[k].line, c.lines[k]);
        }
    }
}

// Fourteen columns, so a row in the tables needs thirteen commas outside quotes even when its last
// fields are empty.
constexpr const char* kHeader =
    "name,seed,kit,style,tempo,measures,repetitions,completes,kick,toms,snare,hihat,form,options\n";

// A bad row must report exactly one problem, so its other fields have to be valid or at least
// checked later than the one under test.
struct row_case {
    const char* row;        // after the header, the kit being the folder "kit" beside the manifest
    const char* problem;    // a part of the one problem, or nullptr for a good row
};

TEST(Manifest, RefusesEachBadValueNamingItsLineAndColumn)
{
    temp_dir dir;
    std::filesystem::create_directory(dir / "kit");
    // This kit has no cymbal samples, which is why rows that play cymbals and are otherwise good
    // end with a problem in the column kit.
    test_support::write_tiny_kit(dir / "kit");
    // Many rows sit just past a limit: tempo 19 and 501 around 20 to 500, or seed 4294967296, one
    // more than 32 bits hold. The two long forms differ in which column is blamed. At 500 beats a
    // minute 2000 measures of 4/4 last 16 minutes and pass, but at the row's 20 they last 400, so
    // the tempo is at fault; 30000 measures take 240 minutes even at 500, so the form is.
    const row_case cases[] = {
        {"a,1,kit,,120,1,1,1,60,50,50,,,", nullptr},
        {"a,0042,kit,rock,20,2,3,4,0,0,100,,,--midi --stems --swing 60", nullptr},
        {",1,kit,,120,1,1,1,60,50,50,,,", "line 2, column name: the name is empty"},
        {"sub/a,1,kit,,120,1,1,1,60,50,50,,,", "column name: 'sub/a' is not a file name"},
        {"..,1,kit,,120,1,1,1,60,50,50,,,", "column name:"},
        {"\"a\nb\",1,kit,,120,1,1,1,60,50,50,,,", "column name: 'a\\x0ab' holds a control character"},
        {"caf\xC3\xA9,1,kit,,120,1,1,1,60,50,50,,,", nullptr},
        {"caf\xE9,1,kit,,120,1,1,1,60,50,50,,,", "column name: 'caf\\xe9' is not UTF-8"},
        {"a,-1,kit,,120,1,1,1,60,50,50,,,", "column seed: '-1' is not a whole number"},
        {"a,4294967296,kit,,120,1,1,1,60,50,50,,,", "column seed"},
        {"a,1,nokit,,120,1,1,1,60,50,50,,,", "column kit: the kit '"},
        {"a,1,,,120,1,1,1,60,50,50,,,", "column kit: the kit is empty"},
        {"a,1,kit,bebop,120,1,1,1,60,50,50,,,", "column style: 'bebop' is not a style"},
        {"a,1,kit,,19,1,1,1,60,50,50,,,", "column tempo: '19' is not a tempo from 20 to 500"},
        {"a,1,kit,,501,1,1,1,60,50,50,,,", "column tempo"},
        {"a,1,kit,,120,0,1,1,60,50,50,,,", "column measures"},
        {"a,1,kit,,120,1,x,1,60,50,50,,,", "column repetitions: 'x'"},
        {"a,1,kit,,120,1,1,,60,50,50,,,", "column completes: ''"},
        {"a,1,kit,,120,1,1,1,101,50,50,,,", "column kick"},
        {"a,1,kit,,120,1,1,1,60,+5,50,,,", "column toms"},
        {"a,1,kit,,120,1,1,1,60,50,5.5,,,", "column snare"},
        {"a,1,kit,,120,1,1,1,60,50,50,80,,", "column hihat: the hi-hat plays only with --cymbals"},
        {"a,1,kit,,120,1,1,1,60,50,50,,,--cymbals", "column hihat: a row with --cymbals needs"},
        {"a,1,kit,,120,1,1,1,60,50,50,80,,--cymbals", "column kit: the kit '"},
        {"a,1,kit,,120,,,,60,50,50,70,verse 4,", "column form: --form: needs a learned --style"},
        {"a,1,kit,rock,120,,,,60,50,50,70,verse chorus,", "column form:"},
        {"a,1,kit,rock,120,,,,60,50,50,70,verse 4,--loop", "column form: --form: cannot be used with --loop"},
        {"a,1,kit,rock,120,8,,,60,50,50,70,verse 4,", "column measures: a row with a form takes its measures"},
        {"a,1,kit,rock,120,,,,60,50,50,,verse 4,", "column hihat: a row with --cymbals needs"},
        {"a,1,kit,rock,20,,,,60,50,50,70,verse 30000,", "column form: --form: even at the fastest tempo"},
        {"a,1,kit,rock,20,,,,60,50,50,70,verse 2000,", "column tempo: the form's 2000 measures at 20 beats"},
        // A good form gets as far as the kit, whose cymbals the song plays.
        {"a,1,kit,rock,120,,,,60,50,50,70,\"intro 4, verse 8\",", "column kit: the kit '"},
        {"a,1,kit,,120,1,1,1,60,50,50,,,--seed 4",
         "column options: --seed has no place in options; give it in the column seed"},
        {"a,1,kit,,120,1,1,1,60,50,50,,,--kit=kit", "column options: --kit has no place"},
        {"a,1,kit,,120,1,1,1,60,50,50,,,--play", "column options: --play has no place in options; a batch"},
        {"a,1,kit,,120,1,1,1,60,50,50,,,--help", "column options: --help has no place"},
        {"a,1,kit,,120,1,1,1,60,50,50,,,--swing 90", "column options: --swing: '90' is not a swing"},
        {"a,1,kit,,120,1,1,1,60,50,50,,,--tempo 90", "column options:"},
        {"a,1,kit,jazz,120,1,1,1,60,50,50,,,--meter 6/8", "column style: --style: cannot be jazz with --meter 6/8"},
        {"a,1,kit,,500,2147483647,1,1,60,50,50,,,", "column completes: that answer makes the drum line longer"},
        {"a,1,kit,,120,1,1,1,60,50,50,,", "line 2: the row has 13 fields and the header 14"},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.row);
        const manifest m = parse_manifest(std::string(kHeader) + c.row + "\n", dir.path());
        if (c.problem == nullptr) {
            // The message is streamed only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(m.problems.empty()) << m.problems.front();
            EXPECT_EQ(m.rows.size(), 1u);
        } else {
            // Fatal, since front() below needs an element; it also ends the test, leaving later
            // rows untried.
            ASSERT_EQ(m.problems.size(), 1u);
            EXPECT_NE(m.problems.front().find(c.problem), std::string::npos) << m.problems.front();
            EXPECT_TRUE(m.rows.empty());
        }
    }
}

// Follows one good row through every value derived from it, with columns found by name rather than
// by position.
TEST(Manifest, ResolvesARowIntoItsRunsArgumentsAnswersAndFiles)
{
    temp_dir dir;
    std::filesystem::create_directory(dir / "kit");
    test_support::write_tiny_kit(dir / "kit");
    // The columns in another order, the options' blanks as a spreadsheet leaves them.
    const manifest m = parse_manifest(
        "options,name,kit,seed,tempo,measures,repetitions,completes,kick,toms,snare\n"
        "\" --midi  --stems --format flac\",beat,kit,7,100,2,3,4,60,40,75\n",
        dir.path());
    ASSERT_TRUE(m.problems.empty()) << m.problems.front();
    ASSERT_EQ(m.rows.size(), 1u);
    const manifest_row& row = m.rows.front();
    EXPECT_EQ(row.line, 2);
    EXPECT_EQ(row.kit, std::filesystem::absolute(dir / "kit").lexically_normal());
    // Seed and kit come first, then the options split at runs of blanks. --onsets is added at the
    // end though the row does not ask for it, and no --style appears because the manifest has no
    // such column.
    EXPECT_EQ(row.arguments, (std::vector<std::string>{"--seed", "7", "--kit", row.kit.string(), "--midi", "--stems",
                                                       "--format", "flac", "--onsets"}));
    // The name has a line of its own; the numbers follow in the order of the questions, whatever
    // order the columns have.
    EXPECT_EQ(row.answers, "beat\n100 2 3 4 60 40 75\n");
    // The format option changes the extension of the mix and of each stem alike, and the single
    // toms density stands for three stems.
    EXPECT_EQ(row.files, (std::vector<std::string>{"beat.flac", "beat.mid", "beat-kick.flac", "beat-tom1.flac",
                                                   "beat-tom2.flac", "beat-floor.flac", "beat-snare.flac",
                                                   "beat.onsets.csv"}));
    // (3 + 1) x 2 x 4 measures of 4/4 at 100 BPM and the tail of 5 s; the hash changes with any field.
    EXPECT_NEAR(row.seconds, 32 * 2.4 + 5, 0.01);
    // Only the snare differs, 76 instead of 75, so a changed hash can come from nothing else.
    const manifest other = parse_manifest(
        "options,name,kit,seed,tempo,measures,repetitions,completes,kick,toms,snare\n"
        "\" --midi  --stems --format flac\",beat,kit,7,100,2,3,4,60,40,76\n",
        dir.path());
    ASSERT_EQ(other.rows.size(), 1u);
    EXPECT_NE(other.rows.front().field_hash, row.field_hash);
    EXPECT_EQ(row.field_hash.size(), 64u);
}

// With a form, the measures, repetitions and completes stay empty, as the form itself gives the
// song's length.
TEST(Manifest, ResolvesARowWithAFormIntoTheSongsArgumentsAndAnswers)
{
    temp_dir dir;
    std::filesystem::create_directory(dir / "kit");
    test_support::write_tiny_kit(dir / "kit");
    // Adds the samples that the tiny kit lacks; without them both rows would be refused in the
    // column kit.
    for (const kit_entry& entry : kCymbalLoadOrder)
        test_support::write_file(dir / "kit" / entry.file_name, "[tiny kit]\n0.1\n-0.1\n0.05\n-0.05\n");
    test_support::write_file(dir / "song.form", "intro 4\nverse 8  # the first\nending 2\n");
    // The inline form is quoted because its commas would otherwise split it into extra fields.
    const manifest m = parse_manifest(std::string(kHeader) +
                                          "a,3,kit,funk,100,,,,60,40,75,70,\"intro 4, verse 8, ending 2\",--midi\n"
                                          "b,3,kit,funk,100,,,,60,40,75,70,@song.form,--threads 2\n",
                                      dir.path());
    ASSERT_TRUE(m.problems.empty()) << m.problems.front();
    ASSERT_EQ(m.rows.size(), 2u);
    const manifest_row& a = m.rows[0];
    EXPECT_EQ(a.arguments, (std::vector<std::string>{"--seed", "3", "--kit", a.kit.string(), "--style", "funk",
                                                     "--form", "intro 4, verse 8, ending 2", "--midi", "--onsets"}));
    // The song's questions: the name, the tempo and the four densities.
    EXPECT_EQ(a.answers, "a\n100 60 40 75 70\n");
    // 14 measures of 4/4 at 100 BPM and the tail of 5 s.
    EXPECT_NEAR(a.seconds, 14 * 2.4 + 5, 0.01);
    // A form's file is read from beside the manifest, wherever the row's run works.
    const manifest_row& b = m.rows[1];
    // Index 7 is the value of --form, after the pairs for seed, kit and style. The @ stays in
    // front of the path made absolute.
    EXPECT_EQ(b.arguments[7], "@" + (std::filesystem::absolute(dir.path()) / "song.form").lexically_normal().string());
    EXPECT_EQ(b.answers, "b\n100 60 40 75 70\n");
    // The batch gives a row's run its share of the cores only where the row's options give none.
    EXPECT_FALSE(a.threads_given);
    EXPECT_TRUE(b.threads_given);
}

TEST(Manifest, RefusesTwoRowsThatWriteOneFile)
{
    temp_dir dir;
    std::filesystem::create_directory(dir / "kit");
    test_support::write_tiny_kit(dir / "kit");
    const manifest m = parse_manifest(std::string(kHeader) +
                                          "a,1,kit,,120,1,1,1,60,50,50,,,--stems\n"
                                          "b,1,kit,,120,1,1,1,60,50,50,,,\n"
                                          "a-kick,1,kit,,120,1,1,1,60,50,50,,,\n"
                                          "b,2,kit,,120,1,1,1,60,50,50,,,\n",
                                      dir.path());
    // The second b repeats a name and therefore its files as well, yet it is reported once.
    ASSERT_EQ(m.problems.size(), 2u);
    EXPECT_EQ(m.problems[0], "line 4, column name: the row writes 'a-kick.wav', which the row on line 2 writes too; "
                             "give each row a name of its own.");
    EXPECT_EQ(m.problems[1], "line 5, column name: 'b' is the name of the row on line 3 too; give each row a name "
                             "of its own.");
}

TEST(Manifest, RefusesAHeaderWithoutItsColumns)
{
    temp_dir dir;
    // The list of lacking columns leaves out style, hihat, form and options, so a header may do
    // without those.
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"", "line 1: the manifest is empty"},
        {"name,seed\n", "line 1: the header lacks the columns kit, tempo, measures, repetitions, completes, kick, "
                        "toms and snare; add them"},
        {"name,seed,kit,tempo,measures,repetitions,completes,kick,toms,snare,bpm\n", "line 1: 'bpm' is not a column"},
        {"name,name,seed,kit,tempo,measures,repetitions,completes,kick,toms,snare\n", "the column name is named twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const manifest m = parse_manifest(c.text, dir.path());
        ASSERT_FALSE(m.problems.empty());
        // Only the first problem is compared; others may follow it.
        EXPECT_NE(m.problems.front().find(c.problem), std::string::npos) << m.problems.front();
    }
}

// Membership is asked with nothing but the name and the shard, so machines can divide a manifest
// without talking to each other. Exactly one holder means no row is skipped or rendered twice.
TEST(Shards, TogetherHoldEveryRowOnce)
{
    std::vector<std::string> names;
    for (int k = 0; k < 500; ++k) names.push_back("row" + std::to_string(k));
    for (const int count : {1, 2, 3, 8, 13}) {
        std::vector<int> sizes(static_cast<std::size_t>(count), 0);
        for (const std::string& name : names) {
            int holders = 0;
            for (int index = 0; index < count; ++index)
                if (in_shard(name, {index, count})) {
                    ++holders;
                    ++sizes[static_cast<std::size_t>(index)];
                }
            EXPECT_EQ(holders, 1) << name << " in " << count << " shards";
        }
        // Spread evenly enough that no machine of an array waits for another long.
        for (const int size : sizes) EXPECT_GT(size, 500 / count / 2) << count << " shards";
    }
}

TEST(Shards, AreParsedAsSchedulersCountThem)
{
    EXPECT_EQ(parse_shard("0/1")->count, 1);
    EXPECT_EQ(parse_shard("7/8")->index, 7);
    // The index runs from 0 to count - 1, so 8/8 is out of range, and blanks around the text are
    // refused rather than trimmed.
    for (const char* bad : {"8/8", "1/0", "-1/4", "1", "a/b", "1/", "/4", " 1/4", "1/4 "})
        EXPECT_FALSE(parse_shard(bad)) << bad;
}

TEST(RunIndex, LinesReadBackAsWrittenAndCutLinesArePassedOver)
{
    // The quotes in the name have to be escaped in the line and restored on reading. 61.5 is exact
    // in binary, so the seconds can be compared for equality.
    const index_entry entry{"say \"hi\"",
                            std::string(64, 'a'),
                            61.5,
                            {{"say \"hi\".wav", {1234, std::string(64, 'b')}},
                             {"x.onsets.csv", {5, std::string(64, 'c')}}}};
    const std::string line = index_line(entry);
    EXPECT_EQ(line.back(), '\n');
    index_entry back;
    ASSERT_TRUE(parse_index_line(line, back));
    EXPECT_EQ(back.name, entry.name);
    EXPECT_EQ(back.field_hash, entry.field_hash);
    EXPECT_EQ(back.seconds, entry.seconds);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[0].file, "say \"hi\".wav");
    EXPECT_EQ(back.files[0].digest.size, 1234u);
    EXPECT_EQ(back.files[1].digest.sha256, std::string(64, 'c'));
    EXPECT_FALSE(parse_index_line(line.substr(0, line.size() / 2), back));
    // Well-formed JSON is not enough: an entry that lacks its other fields is refused.
    EXPECT_FALSE(parse_index_line("{\"name\":\"a\"}", back));

    // A line cut short by a crash is ended before the next is appended, and only it is lost.
    temp_dir dir;
    test_support::write_file(dir / "index-0-of-1.jsonl", line + line.substr(0, 20));
    {
        // The block ends the writers' lives before the index is read back.
        index_writer writer;
        ASSERT_EQ(writer.open(dir / "index-0-of-1.jsonl"), "");
        index_writer second;
        // The first writer still has the file open here, so a second batch on the same shard is
        // turned away instead of mixing its lines in.
        EXPECT_NE(second.open(dir / "index-0-of-1.jsonl").find("another batch is running this shard"),
                  std::string::npos);
        ASSERT_EQ(writer.append(entry), "");
    }
    const auto read = read_indexes(dir.path());
    ASSERT_EQ(read.count(entry.name), 1u);
    // The whole line and the appended one are both kept under the name; the 20-character fragment
    // between them is dropped.
    EXPECT_EQ(read.at(entry.name).size(), 2u);
}

TEST(ProgressLine, IsRedrawnOnATerminalAndPrintedALineARowElsewhere)
{
    for (const bool terminal : {false, true}) {
        std::ostringstream err;
        // Four rows, one of them finished by an earlier run, and three hours of audio in all.
        progress_line progress(err, terminal, 4, 1, 3 * 3600.0);
        progress.rendered(3600.0, 3600.0);
        progress.failed(3600.0);
        progress.message("row 'b' (line 3) failed: why");
        progress.close();
        const std::string text = err.str();
        SCOPED_TRACE(text);
        // One row done before, one rendered and one failed make 3 of 4. The failed row's hour is
        // not added to the hours rendered, which stay at 1.00.
        EXPECT_NE(text.find("3 of 4 rows (1 done before, 1 failed), 1.00 of 3.00 hours rendered, about "),
                  std::string::npos);
        EXPECT_NE(text.find("drumdice batch: row 'b' (line 3) failed: why\n"), std::string::npos);
        if (terminal) {
            EXPECT_EQ(text.rfind("\rdrumdice batch: 1 of 4 rows (1 done before), 0.00 of 3.00 hours", 0), 0u);
            // The return and the erase sequence clear the drawn line first, so no tail of a longer
            // progress text is left behind the message.
            EXPECT_NE(text.find("\r\033[Kdrumdice batch: row 'b'"), std::string::npos);
            EXPECT_EQ(text.back(), '\n');
        } else {
            EXPECT_EQ(text.find('\r'), std::string::npos);
            EXPECT_EQ(text.find('\033'), std::string::npos);
            // One line for each of the two rows and one for the message, which leaves none for the
            // start or for close().
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
        }
    }
}

}  // namespace
