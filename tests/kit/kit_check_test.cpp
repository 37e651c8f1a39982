// The kit check finds what drumdice would meet in each file, row by row in load order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <sys/wait.h>

#include "score/drum_kit.h"
#include "kit_tool/kit_check.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/kit_files.h"
#include "kit_test_support.h"
#include "test_support.h"

namespace {

// The drums' 25 files, two frames each.
void write_small_kit(const std::filesystem::path& folder)
{
    // The first line is a header and holds no value. The four numbers after it are two stereo
    // frames, and the largest magnitude, 0.5, is the peak that the tests below expect.
    for (const kit_entry& e : kKitLoadOrder) kit_test::write_file(folder / e.file_name, "H\n0.5\n-0.25\n0.1\n0.1\n");
}

// The first `count` variants of a cymbal, two frames each.
void write_cymbal(const std::filesystem::path& folder, drum which, int count = kVariantsPerDrum)
{
    // Variants count from 1, so a count of 3 writes V_01 to V_03 and leaves V_04 and V_05 missing.
    // The default count writes the full set.
    for (int variant = 1; variant <= count; ++variant)
        kit_test::write_file(folder / kit_file_entry(kit_file_index(which, variant)).file_name, "H\n0.5\n-0.25\n0.1\n0.1\n");
}

// Builds a file one frame over the length limit: 2 * 220501 values make 220501 stereo frames, and
// 5 s at 44100 Hz is 220500. The excess is 1/44100 s, which is why the message expected for it
// reads 5.00002 s.
std::string long_file()
{
    std::string text = "H\n";
    for (std::size_t i = 0; i < 2 * 220501; ++i) text += "0.1\n";
    return text;
}

// Returns a reference into the caller's vector, so the vector must outlive it. An unknown name
// throws, which fails the test instead of handing back a row of some other file.
const kit_file_check& row(const std::vector<kit_file_check>& checks, const char* name)
{
    for (const kit_file_check& c : checks)
        if (c.file_name == name) return c;
    throw std::runtime_error("no row");
}

TEST(KitCheck, FindsASmallCompleteKitCleanAndMeasuresIt)
{
    kit_test::temp_folder folder;
    write_small_kit(folder.path());
    const std::vector<kit_file_check> checks = check_kit(folder.path());
    // The check returns a row for the 25 cymbal files as well, even though this kit has none of
    // them: 25 drum rows and 5 cymbals of 5 variants. Asserting the size first keeps the indexing
    // below in range.
    ASSERT_EQ(checks.size(), 50u);
    // The drum rows come first and in load order, so row k can be compared with entry k of the
    // table.
    for (std::size_t k = 0; k < kKitLoadOrder.size(); ++k) {
        EXPECT_EQ(checks[k].file_name, kKitLoadOrder[k].file_name);
        EXPECT_TRUE(checks[k].found);
        EXPECT_EQ(checks[k].frames, 2u);
        EXPECT_DOUBLE_EQ(checks[k].peak, 0.5);
        EXPECT_TRUE(checks[k].problems.empty());
    }
    // A cymbal with no files at all does not count against the kit; it is a cymbal with some of
    // its files that does.
    EXPECT_TRUE(kit_is_complete_and_clean(checks));

    std::ostringstream out;
    print_kit_check(folder.path(), checks, out);
    // Two frames last about 0.00005 s, so the length column shows 0.00. The dash at the end stands
    // for a row without problems.
    EXPECT_NE(out.str().find("V_23_kick_big_amb.txt    found           2     0.00   0.500  -\n"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("is complete and clean."), std::string::npos);
    // A kit of the five drums alone: no cymbal rows, and neither cymbal run.
    EXPECT_EQ(out.str().find("V_01_hihat"), std::string::npos) << out.str();
    // --cymbals needs both hats and the crash, --ride needs the ride and the crash, so the crash
    // is named on both lines. The pedal hat blocks neither run, because the closed hat's files
    // stand in for it.
    EXPECT_NE(out.str().find("--cymbals: no, it lacks the closed hi-hat, the open hi-hat and the crash files.\n"
                             "--ride: no, it lacks the ride and the crash files.\n"
                             "pedal hi-hat: the closed hi-hat's files, the kit lacking its own.\n"),
              std::string::npos)
        << out.str();
}

TEST(KitCheck, SaysWhichCymbalRunsTheKitCanPlayAndNamesACymbalWithSomeFilesMissing)
{
    // The cases differ in which cymbals are whole, partial or absent. Whole and absent cymbals
    // leave the kit clean; a partial one makes it unclean and gets a line that names its missing
    // files. With 2 pedal hat files, 3 are missing, so the summary starts with 3; with 3 crash
    // files it starts with 2.
    const struct {
        const char* kit;
        std::vector<std::pair<drum, int>> cymbals;  // each cymbal's first so many files
        bool clean;
        const char* says;
    } cases[] = {
        {"every cymbal",
         {{drum::hihat_closed, 5}, {drum::hihat_open, 5}, {drum::crash, 5}, {drum::ride, 5},
          {drum::hihat_pedal, 5}},
         true,
         "is complete and clean.\n--cymbals: yes.\n--ride: yes.\npedal hi-hat: its own files.\n"},
        {"every cymbal but the pedal hat",
         {{drum::hihat_closed, 5}, {drum::hihat_open, 5}, {drum::crash, 5}, {drum::ride, 5}},
         true,
         "is complete and clean.\n--cymbals: yes.\n--ride: yes.\n"
         "pedal hi-hat: the closed hi-hat's files, the kit lacking its own.\n"},
        {"two pedal hat files",
         {{drum::hihat_closed, 5}, {drum::hihat_open, 5}, {drum::crash, 5}, {drum::hihat_pedal, 2}},
         false,
         "The pedal hi-hat has 2 of its 5 files; missing: V_03_hihat_pedal.txt, V_04_hihat_pedal.txt, "
         "V_05_hihat_pedal.txt.\n3 of the cymbals' files in '"},
        {"hats and crash", {{drum::hihat_closed, 5}, {drum::hihat_open, 5}, {drum::crash, 5}}, true,
         "--cymbals: yes.\n--ride: no, it lacks the ride's files.\n"},
        {"ride and crash", {{drum::crash, 5}, {drum::ride, 5}}, true,
         "--cymbals: no, it lacks the closed hi-hat and the open hi-hat files.\n--ride: yes.\n"},
        {"three crash files",
         {{drum::hihat_closed, 5}, {drum::hihat_open, 5}, {drum::crash, 3}, {drum::ride, 5}},
         false,
         "The crash has 3 of its 5 files; missing: V_04_crash.txt, V_05_crash.txt.\n"
         "2 of the cymbals' files in '"},
    };
    for (const auto& c : cases) {
        kit_test::temp_folder folder;
        write_small_kit(folder.path());
        // The drums are complete in each case, so the cymbals alone decide whether the kit is
        // clean.
        for (const auto& [which, count] : c.cymbals) write_cymbal(folder.path(), which, count);
        const std::vector<kit_file_check> checks = check_kit(folder.path());
        EXPECT_EQ(kit_is_complete_and_clean(checks), c.clean) << c.kit;
        std::ostringstream out;
        print_kit_check(folder.path(), checks, out);
        EXPECT_NE(out.str().find(c.says), std::string::npos) << c.kit << ":\n" << out.str();
        // A cymbal's rows show where it has any file, the missing ones among them.
        for (const auto& [which, count] : c.cymbals) {
            char row_start[64];
            // Variant 5 tells a whole cymbal from a partial one, since write_cymbal fills from
            // variant 1 upwards: it exists when the count is 5 and is missing when the count is 2
            // or 3. The name is padded to 24 columns to match the listing.
            std::snprintf(row_start, sizeof row_start, "%-24s %s", kit_file_entry(kit_file_index(which, 5)).file_name,
                          count == 5 ? "found" : "missing");
            EXPECT_NE(out.str().find(row_start), std::string::npos) << c.kit << ":\n" << out.str();
        }
    }
}

TEST(KitCheck, SaysYesToACymbalRunExactlyWhereDrumdicePlaysIt)
{
    // Each case gives the line the check must print for both runs. The test then starts drumdice
    // on the same kit and compares, so the two programs cannot drift apart unnoticed.
    const struct {
        const char* kit;
        bool drums;
        std::function<void(const std::filesystem::path&)> cymbals;
        const char* cymbals_line;
        const char* ride_line;
    } cases[] = {
        {"a folder in a crash file's place: the run plays that variant silent and names it", true,
         [](const std::filesystem::path& f) {
             for (const drum which : {drum::hihat_closed, drum::hihat_open, drum::crash, drum::ride}) write_cymbal(f, which);
             // The file has to go first, because a folder cannot be created at a path that a file
             // already holds. The name still exists afterwards but cannot be read as a variant,
             // which is a different case from a missing file.
             std::filesystem::remove(f / "V_03_crash.txt");
             std::filesystem::create_directory(f / "V_03_crash.txt");
         },
         "--cymbals: yes.\n", "--ride: yes.\n"},
        {"only cymbal files: no drum file for the run to play", false,
         [](const std::filesystem::path& f) {
             for (const drum which : {drum::hihat_closed, drum::hihat_open, drum::crash, drum::ride}) write_cymbal(f, which);
         },
         "--cymbals: no, none of its 25 drum files can be read.\n", "--ride: no, none of its 25 drum files can be read.\n"},
        {"a crash file missing", true,
         [](const std::filesystem::path& f) {
             for (const drum which : {drum::hihat_closed, drum::hihat_open, drum::ride}) write_cymbal(f, which);
             // Four of five crash files are not enough, and since both runs use the crash, both
             // answers turn to no.
             write_cymbal(f, drum::crash, 4);
         },
         "--cymbals: no, it lacks the crash's files.\n", "--ride: no, it lacks the crash's files.\n"},
    };
    for (const auto& c : cases) {
        kit_test::temp_folder folder;
        // The kit sits one level below the temporary folder under a fixed name, so that the run
        // can be given it as the relative path in --kit kit.
        const std::filesystem::path kit = folder / "kit";
        std::filesystem::create_directory(kit);
        if (c.drums) write_small_kit(kit);
        c.cymbals(kit);
        std::ostringstream out;
        print_kit_check(kit, check_kit(kit), out);
        EXPECT_NE(out.str().find(c.cymbals_line), std::string::npos) << c.kit << ":\n" << out.str();
        EXPECT_NE(out.str().find(c.ride_line), std::string::npos) << c.kit << ":\n" << out.str();
        // Pairs the options of a run with the line that foretells its result. --ride is passed
        // together with --cymbals, so its line is tested against a run that has both.
        for (const auto& [option, line] : {std::pair{"--cymbals", c.cymbals_line}, std::pair{"--cymbals --ride", c.ride_line}}) {
            const auto run = test_support::run_program(DRUMDICE_BINARY, "beat\n120 1 1 1 50 50 50 50\n", folder.path(), "",
                                                       std::string(option) + " --kit kit");
            // The expected result is read from the printed line itself: a line ending in yes
            // demands exit status 0, and one that gives a reason demands a failure.
            const bool says_yes = std::string(line).ends_with(": yes.\n");
            EXPECT_EQ(run.exit_status == 0, says_yes) << c.kit << ", " << option << ":\n" << run.err;
            // The comparison works in both directions: the message must be absent where the check
            // says yes and present where it says no.
            EXPECT_EQ(run.err.find("No question was asked") == std::string::npos, says_yes) << c.kit << ":\n" << run.err;
        }
    }
}

TEST(KitCheck, FindsEachProblemOfABrokenKitOnItsOwnRow)
{
    kit_test::temp_folder folder;
    write_small_kit(folder.path());
    // From here seven of the 25 drum files are spoiled, each in one way, so that a row can be tied
    // to a single cause.
    std::filesystem::remove(folder / "V52_snare_tight.txt");
    kit_test::write_file(folder / "V_05Tom_1.txt", "H\n0.5\n-0.25\n0.1\n0.1\n0.2\n");
    kit_test::write_file(folder / "V_06Tom_2.txt", long_file());
    // The word and the blank line are the two bad values; a blank line among the values counts as
    // one.
    kit_test::write_file(folder / "V_07Floor_tom.txt", "H\n0.5\nabc\n\n0.1\n");
    kit_test::write_file(folder / "V_04Floor_tom.txt", "H\n0.5\n-0.5\n");
    // Negative zero is among the values to show that it counts as silence too.
    kit_test::write_file(folder / "V_08Floor_tom.txt", "H\n0\n0\n0\n-0\n");
    kit_test::write_file(folder / "V_04Tom_2.txt", "H\n0.5\n-0.25\n0.1\n-2e3\n");

    const std::vector<kit_file_check> checks = check_kit(folder.path());
    EXPECT_FALSE(kit_is_complete_and_clean(checks));

    const struct {
        const char* file;
        bool found;
        const char* problem;
    } cases[] = {
        {"V52_snare_tight.txt", false, "cannot be opened: No such file or directory"},
        {"V_05Tom_1.txt", true, "holds an odd number of values (5)"},
        {"V_06Tom_2.txt", true, "is 5.00002 s long"},
        {"V_07Floor_tom.txt", true, "2 value lines that are not numbers"},
        {"V_04Floor_tom.txt", true, "holds a single frame, too short to be a drum hit"},
        {"V_08Floor_tom.txt", true, "holds only zeros; its hits are silent"},
        {"V_04Tom_2.txt", true, "has 1 value beyond ±1000 (60 dB over full scale), on line 5; it is"},
    };
    for (const auto& c : cases) {
        const kit_file_check& r = row(checks, c.file);
        EXPECT_EQ(r.found, c.found) << c.file;
        // Exactly one problem is wanted, so a fault must not set off a second message on its row.
        // The assertion also guards the access to problems[0] below.
        ASSERT_EQ(r.problems.size(), 1u) << c.file;
        EXPECT_NE(r.problems[0].find(c.problem), std::string::npos) << c.file << ": " << r.problems[0];
    }
    // The frames past the 5 s limit are still counted, so the row shows the file's true length.
    EXPECT_EQ(row(checks, "V_06Tom_2.txt").frames, 220501u);
    std::size_t clean = 0;
    for (const kit_file_check& c : checks) clean += c.found && c.problems.empty();
    // 25 drum files less the seven spoiled ones leave 18. The cymbal rows add nothing to the
    // count, because none of those files was found.
    EXPECT_EQ(clean, 18u);

    std::ostringstream out;
    print_kit_check(folder.path(), checks, out);
    EXPECT_NE(out.str().find("V52_snare_tight.txt      missing         -        -       -  cannot be opened"),
              std::string::npos)
        << out.str();
    // The total covers the missing file as well as the six that were found with a problem.
    EXPECT_NE(out.str().find("7 of the 25 kit files"), std::string::npos) << out.str();
}

TEST(KitCheck, NamesAVariantWhoseFirst50MsLie60DbOrMoreUnderItsPeak)
{
    // 50 ms of lead-in, then a hit that peaks at 0.5.
    const auto late = [](const char* lead) {
        std::string text = "H\n";
        // 2205 frames are 50 ms at 44100 Hz, and each pass adds one value for the left and one for
        // the right channel. The hit therefore begins exactly where the measured stretch ends.
        for (int f = 0; f < 2205; ++f) (text += lead) += "\n" + std::string(lead) + "\n";
        return text + "0.5\n-0.5\n0.25\n0.25\n";
    };
    kit_test::temp_folder folder;
    write_small_kit(folder.path());
    kit_test::write_file(folder / "V26_snare_tight.txt", late("1e-5"));   // 94 dB under
    kit_test::write_file(folder / "V52_snare_tight.txt", late("0"));      // silent
    // This file and the next one bracket the 60 dB limit: 0.5 / 4.9e-4 is about 1020, or 60.2 dB,
    // and is reported, while 0.5 / 6e-4 is about 833, or 58.4 dB, and is not.
    kit_test::write_file(folder / "V40_snare_tight.txt", late("4.9e-4"));  // 60.2 dB under
    kit_test::write_file(folder / "V45_snare_tight.txt", late("6e-4"));   // 58.4 dB: a soft start
    // The decibels are cut to a whole number, not rounded: 0.5 / 1e-5 is 93.98 dB and is shown as
    // 93. A silent start has no ratio to show, so it has its own wording.
    EXPECT_EQ(kit_late_start_problems(check_kit(folder.path())),
              (std::vector<std::string>{
                  "the first 50 ms of V26_snare_tight.txt lie 93 dB under its peak, so its hit sounds late; "
                  "trim the quiet before the hit",
                  "the first 50 ms of V52_snare_tight.txt are silent, so its hit sounds late; trim the quiet before "
                  "the hit",
                  "the first 50 ms of V40_snare_tight.txt lie 60 dB under its peak, so its hit sounds late; trim the "
                  "quiet before the hit"}));

    // The same findings must reach the user through the program, on standard error and with the
    // folder named as it was typed.
    const auto run = test_support::run_program(DRUMDICE_KIT_BINARY, "", folder.path(), "", "check .");
    EXPECT_EQ(run.exit_status, 0) << "a late start is a warning: drumdice plays the file\n" << run.err;
    EXPECT_NE(run.err.find("drumdice-kit: warning: the kit in '.': the first 50 ms of V26_snare_tight.txt lie 93 dB"),
              std::string::npos)
        << run.err;
}

TEST(KitCheck, RefusesAFolderThatIsNotThereOrIsAFile)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "plain", "x");
    // A folder that cannot be looked into is an error of its own, not a kit with 50 missing files.
    EXPECT_THROW(check_kit(folder / "nowhere"), kit_error);
    EXPECT_THROW(check_kit(folder / "plain"), kit_error);
}

}  // namespace

TEST(KitCheck, ExitsOneWhenItsListingCannotBeWritten)
{
    kit_test::temp_folder folder;
    write_small_kit(folder.path());
    // On Linux, writes to /dev/full fail with the error for a full disk. Standard error goes to a
    // file so that the message can be read afterwards. The kit itself is complete, so a status of
    // 1 comes from the failed write and not from the check.
    const std::string command = "'" DRUMDICE_KIT_BINARY "' check '" + folder.path().string() + "' > /dev/full 2> '" +
                                (folder / "said").string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS has a meaning only after WIFEXITED has
    // confirmed a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string said = kit_test::read_file(folder / "said");
    EXPECT_NE(said.find("drumdice-kit: cannot write to standard output (No space left on device)"), std::string::npos)
        << said;
}
