// The drumdice-kit command line: help, mistakes, and each command end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sndfile.h>
#include <sstream>
#include <utility>

#include "score/drum_kit.h"
#include "kit_tool/kit_command_line.h"
#include "kit_tool/kit_files.h"
#include "kit_tool/library/library_importers.h"
#include "kit_test_support.h"
#include "test_support.h"

namespace {

struct outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs a command inside the test process with string streams in place of the real outputs. The
// arguments start at the command name, without a program name, so an empty list means that nothing
// was typed after drumdice-kit.
outcome run(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = run_kit_command(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(CommandLine, PrintsHelpOnStandardOutputForTheToolAndEachCommand)
{
    // Help wins over the rest of the line: the import case lacks four drums and the from-library
    // case lacks its library, yet both print help and succeed.
    const struct {
        std::vector<std::string> args;
        const char* shows;
    } cases[] = {
        {{"--help"}, "Commands:"},
        {{"-h"}, "Commands:"},
        {{"help"}, "Commands:"},
        {{"synth", "--help"}, "Usage: drumdice-kit synth DIR"},
        {{"import", "--help"}, "--floor FILE...   floor tom"},
        {{"import", "kit", "--kick", "a.wav", "-h"}, "--kick FILE..."},
        {{"check", "--help"}, "Usage: drumdice-kit check [--sound] [DIR]"},
        {{"import", "--help"}, "--ride FILE...    ride        V_01_ride.txt ... V_05_ride.txt"},
        {{"from-library", "kit", "--dry-run", "--help"}, "--dry-run      print the choice, write nothing"},
    };
    for (const auto& c : cases) {
        const outcome o = run(c.args);
        EXPECT_EQ(o.status, kExitSuccess) << c.args[0];
        EXPECT_NE(o.out.find(c.shows), std::string::npos) << o.out;
        // Help that was asked for is a normal result, so it goes to standard output and leaves
        // standard error empty.
        EXPECT_EQ(o.err, "");
    }
}

// The paragraph of text that starts at the first line holding start, as one line, and the
// length of its longest line.
std::pair<std::string, std::size_t> paragraph_at(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    std::string line, joined;
    std::size_t widest = 0;
    bool inside = false;
    while (std::getline(lines, line)) {
        // Lines before the paragraph are skipped. If start is not found on any line, the result is
        // an empty string and a width of 0, which fails the comparisons of the callers.
        if (!inside && line.find(start) == std::string::npos) continue;
        // A blank line ends the paragraph, but only once it has begun; blank lines above it were
        // skipped already.
        if (inside && line.empty()) break;
        // Lines are joined by one space and keep their own indentation, which is why the text
        // expected for the tool's help begins with spaces. Joining lets the tests compare the
        // words without depending on where the lines break.
        joined += (inside ? " " : "") + line;
        widest = std::max(widest, line.size());
        inside = true;
    }
    return {joined, widest};
}

TEST(CommandLine, HelpAndUsageNameTheLibraryFormatsAsTheImportersTableListsThem)
{
    const auto [tool, tool_width] = paragraph_at(run({"--help"}).out, "build a kit in DIR from a drumkit");
    // The expected sentence is built from the same table that the importers come from, so a format
    // added to the table but left out of the help makes this fail.
    EXPECT_EQ(tool, "                build a kit in DIR from " + library_formats(format_list::titles));
    // The joined text hides the line breaks, so the width is tested apart: no line of the
    // paragraph may be longer than 89 characters.
    EXPECT_LE(tool_width, 89u);
    const auto [command, command_width] = paragraph_at(run({"from-library", "--help"}).out, "Builds a kit in DIR");
    EXPECT_EQ(command, "Builds a kit in DIR (made if missing) from a drum sample library: " +
                           library_formats(format_list::help) +
                           ". Prints which instrument plays each drum and cymbal and which of its samples became which "
                           "of the five variants.");
    EXPECT_LE(command_width, 89u);
    // This looks up the name of each importer by itself, so an entry that library_formats left out
    // would be noticed even though the comparison above agrees with it.
    for (const library_importer& row : library_importers())
        EXPECT_NE(command.find(row.asked_as), std::string::npos) << row.title;
    // The kit folder is given and the library is not, so the message counts one argument.
    const outcome mistake = run({"from-library", "kit"});
    EXPECT_NE(mistake.err.find("then the library (" + library_formats(format_list::brief) + "); 1 given."),
              std::string::npos)
        << mistake.err;
}

TEST(CommandLine, ReportsEachMistakeWithAShortUsageOnStandardErrorAndStatusTwo)
{
    // In the --kick --snare case the next option ends the list of recordings, so --kick has none.
    // Six recordings are one over the five variants of a drum. Where only the kick and the snare
    // are given, the message names the other three drums and no cymbal, since cymbals are
    // optional.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "name a command"},
        {{"play"}, "there is no command 'play'"},
        // A terminal escape typed or pasted into an argument is shown, never sent to the terminal.
        {{"\x1b]0;title\x07"}, "there is no command '\\x1b]0;title\\x07'"},
        {{"import", "kit", "a\x1b[2J.wav"}, "'a\\x1b[2J.wav' comes before any drum option"},
        {{"synth"}, "name the folder"},
        {{"synth", "a", "b"}, "synth takes one folder"},
        {{"synth", "--fast", "kit"}, "synth has no option '--fast'"},
        {{"check", "a", "b"}, "check takes at most one folder"},
        {{"check", "--all"}, "check has no option '--all'"},
        {{"import"}, "name the kit folder first"},
        {{"import", "--kick", "a.wav"}, "name the kit folder first"},
        {{"import", "kit", "a.wav"}, "'a.wav' comes before any drum option"},
        {{"import", "kit", "--cowbell", "a.wav"}, "import has no option '--cowbell'"},
        {{"import", "kit", "--kick", "--snare", "s.wav"}, "--kick needs at least one recording"},
        {{"import", "kit", "--kick", "a", "b", "c", "d", "e", "f"}, "--kick takes at most five recordings, not 6"},
        {{"import", "kit", "--kick", "a.wav", "--snare", "s.wav"}, "missing: --tom1, --tom2, --floor"},
        {{"import", "kit", "--kick", "a", "--snare", "s", "--tom1", "t", "--tom2", "u", "--floor"},
         "--floor needs at least one recording"},
    };
    for (const auto& c : cases) {
        const outcome o = run(c.args);
        EXPECT_EQ(o.status, kExitUsage) << c.says;
        // Standard output stays empty on a mistake, so a script that reads it does not take the
        // usage text for a result.
        EXPECT_EQ(o.out, "") << c.says;
        // rfind with position 0 can match at the very start only, which makes this a test for the
        // prefix.
        EXPECT_EQ(o.err.rfind("drumdice-kit: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("Usage: drumdice-kit"), std::string::npos) << o.err;
    }
}

TEST(CommandLine, ReportsABadFolderWithItsNameAndStatusOne)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "plain", "x");
    // A plain file in the place of the folder is wrong input that the command line cannot show, so
    // it ends in status 1 and not in the 2 of a usage mistake.
    const std::string plain = (folder / "plain").string();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"synth", plain}, "is not a folder"},
        {{"check", plain}, "is not a folder"},
        {{"check", (folder / "nowhere").string()}, "there is no folder"},
    };
    for (const auto& c : cases) {
        const outcome o = run(c.args);
        EXPECT_EQ(o.status, kExitFailure) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // args[1] is the folder in each of these cases, and the message must repeat it so that the
        // user knows which path was meant.
        EXPECT_NE(o.err.find(c.args[1]), std::string::npos) << o.err;
    }
}

TEST(CommandLine, SynthWritesTheSameKitBytesEveryTimeAndCheckFindsItClean)
{
    kit_test::temp_folder folder;
    // The first kit goes two levels deep into folders that do not exist yet, so synth has to
    // create the parent as well. The second goes to another path, which shows that the bytes do
    // not depend on the folder.
    const kit_test::run_result first = kit_test::run_kit_program({"synth", (folder / "one" / "kit").string()});
    const kit_test::run_result second = kit_test::run_kit_program({"synth", (folder / "two").string()});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(first.out, "Wrote the 50 kit files to '" + (folder / "one" / "kit").string() + "'.\n");
    EXPECT_EQ(first.err, "");
    // Compares the 25 drum files and the 25 cymbal files byte by byte; a random seed or a clock in
    // the synthesis would show up here.
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        const char* name = kit_file_entry(k).file_name;
        EXPECT_EQ(kit_test::read_file(folder / "one" / "kit" / name), kit_test::read_file(folder / "two" / name))
            << name;
    }

    // Two equal kits could both be wrong, so one of them also has to pass the check.
    const kit_test::run_result check = kit_test::run_kit_program({"check", (folder / "two").string()});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_NE(check.out.find("is complete and clean."), std::string::npos) << check.out;
}

TEST(CommandLine, CheckWithoutAFolderLooksInTheCurrentOneAndFailsOnAnIncompleteKit)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "V_23_kick_big_amb.txt", "H\n0.5\n0.5\n0.25\n0.25\n");
    // The cd happens in the shell that std::system starts, so the working folder of the test
    // process stays as it was.
    const std::string command =
        "cd '" + folder.path().string() + "' && '" DRUMDICE_KIT_BINARY "' check >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = kit_test::read_file(folder / "out.txt");
    EXPECT_NE(out.find("V_23_kick_big_amb.txt    found"), std::string::npos) << out;
    // One drum file is there and 24 are missing. With no folder on the command line, the current
    // one is reported as a dot.
    EXPECT_NE(out.find("24 of the 25 kit files in '.'"), std::string::npos) << out;
}

TEST(CommandLine, CheckWithoutAFolderChecksTheKitDrumdiceWouldPlayHere)
{
    kit_test::temp_folder folder;
    const std::filesystem::path kit = folder / "data" / "drumdice" / "kit";
    std::filesystem::create_directories(kit);
    std::filesystem::create_directories(folder / "work");
    // Both variables point into the temporary folder, so a kit installed on the machine that runs
    // the test cannot be found in its place.
    const test_support::scoped_env data_home("XDG_DATA_HOME", (folder / "data").c_str());
    const test_support::scoped_env data_dirs("XDG_DATA_DIRS", (folder / "system").c_str());
    // The working folder is empty, so the search has to go on from the current folder to the data
    // folders.
    const test_support::working_dir here(folder / "work");

    // This runs before the kit has a file. The empty folder does not count as a kit, and the
    // message lists it among the places that were searched.
    const outcome nothing = run({"check"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "");
    EXPECT_NE(nothing.err.find("drumdice-kit: no kit found"), std::string::npos) << nothing.err;
    EXPECT_NE(nothing.err.find(kit.string()), std::string::npos) << nothing.err;

    // A single drum file is enough for the folder to be taken as the kit, although the check then
    // fails it as incomplete.
    kit_test::write_file(kit / "V_23_kick_big_amb.txt", "H\n0.5\n0.5\n0.25\n0.25\n");
    const outcome found = run({"check"});
    EXPECT_EQ(found.status, 1);
    // The user named no folder, so the listing first says which one was chosen. The table must
    // follow directly on the next line.
    EXPECT_TRUE(found.out.starts_with("drumdice, started here, plays the kit in '" + kit.string() + "'.\nfile "))
        << found.out;
    EXPECT_NE(found.out.find("V_23_kick_big_amb.txt    found"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("24 of the 25 kit files in '" + kit.string() + "'"), std::string::npos) << found.out;
}

TEST(CommandLine, ImportWritesAKitAndWarnsAboutALongRecordingOnStandardError)
{
    kit_test::temp_folder folder;
    const std::string hit = (folder / "hit.wav").string();
    const std::string long_hit = (folder / "long.flac").string();
    kit_test::write_audio_file(hit, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, kit_test::sine(200.0, 48000, 4800));
    // 44000 frames at 8000 Hz are 5.5 s, over the 5 s limit. The low rate keeps the recording
    // small, and the FLAC format and the other rate exercise the reading of mixed input.
    kit_test::write_audio_file(long_hit, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1,
                               kit_test::sine(100.0, 8000, 44000));
    const std::string kit = (folder / "kit").string();
    const kit_test::run_result r = kit_test::run_kit_program(
        {"import", kit, "--kick", hit, long_hit, "--snare", hit, "--tom1", hit, "--tom2", hit, "--floor", hit});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Recordings are counted as they are given, not as distinct files: two for the kick and one
    // for each of the other four drums make 6.
    EXPECT_EQ(r.out, "Wrote the 25 kit files to '" + kit + "' from 6 recordings.\n");
    EXPECT_NE(r.err.find("warning: '" + long_hit + "' is 5.50 s long"), std::string::npos) << r.err;

    // The kit must still pass the check although one of its recordings was longer than a kit file
    // may be.
    const kit_test::run_result check = kit_test::run_kit_program({"check", kit});
    EXPECT_EQ(check.exit_status, 0) << check.out;
}

// A mono 16-bit recording of a sine in the folder; its path.
std::string recording(const kit_test::temp_folder& folder, const char* name, double hz, int frames)
{
    const std::string path = (folder / name).string();
    kit_test::write_audio_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, kit_test::sine(hz, 44100, frames));
    return path;
}

TEST(CommandLine, ImportWritesThePedalHiHatFromItsOwnRecordingsAndCheckSaysSo)
{
    kit_test::temp_folder folder;
    const std::string hit = recording(folder, "hit.wav", 200.0, 4410);
    // The chick differs from the drum hit in pitch and length, so the files made from the two
    // cannot come out the same by chance.
    const std::string chick = recording(folder, "chick.wav", 900.0, 2205);
    const std::string kit = (folder / "kit").string();
    const kit_test::run_result r =
        kit_test::run_kit_program({"import", kit, "--kick", hit, "--snare", hit, "--tom1", hit, "--tom2", hit, "--floor",
                                   hit, "--hihat-pedal", chick});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // 25 drum files and the five of the pedal hat make 30; five uses of the hit and one chick make
    // 6 recordings.
    EXPECT_EQ(r.out, "Wrote the 30 kit files to '" + kit + "' from 6 recordings.\n");
    // Its one recording for all five strokes, the chick's, not a drum's.
    EXPECT_EQ(kit_test::read_file(folder / "kit" / "V_04_hihat_pedal.txt"),
              kit_test::read_file(folder / "kit" / "V_01_hihat_pedal.txt"));
    EXPECT_NE(kit_test::read_file(folder / "kit" / "V_01_hihat_pedal.txt"),
              kit_test::read_file(folder / "kit" / "V_23_kick_big_amb.txt"));
    // Giving the pedal hat must not bring closed hat files into the kit.
    EXPECT_FALSE(std::filesystem::exists(folder / "kit" / "V_01_hihat_closed.txt"));

    const kit_test::run_result check = kit_test::run_kit_program({"check", kit});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_NE(check.out.find("pedal hi-hat: its own files.\n"), std::string::npos) << check.out;
}

TEST(CommandLine, ImportTakesCymbalRecordingsLikeTheDrumsAndWritesTheCymbalsGiven)
{
    kit_test::temp_folder folder;
    const std::string hit = recording(folder, "hit.wav", 200.0, 4410);
    const std::string hat = recording(folder, "hat.wav", 6000.0, 4410);
    const std::string kit = (folder / "kit").string();
    // The open hat gets two recordings, the other two cymbals one each, so the files show how
    // fewer than five recordings are spread over the variants.
    const kit_test::run_result r =
        kit_test::run_kit_program({"import", kit, "--kick", hit, "--snare", hit, "--tom1", hit, "--tom2", hit, "--floor",
                                   hit, "--hihat-closed", hat, "--hihat-open", hat, hit, "--crash", hit});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // 25 drum files and 3 cymbals of five make 40. The recordings are 5 for the drums, 1 for the
    // closed hat, 2 for the open hat and 1 for the crash, 9 in all.
    EXPECT_EQ(r.out, "Wrote the 40 kit files to '" + kit + "' from 9 recordings.\n");
    // The open hat's two recordings in turn; no ride was given, so it has no files.
    EXPECT_EQ(kit_test::read_file(folder / "kit" / "V_03_hihat_open.txt"),
              kit_test::read_file(folder / "kit" / "V_01_hihat_closed.txt"));
    // The two recordings alternate: variants 1, 3 and 5 come from the first and 2 and 4 from the
    // second. Variant 2 thus holds the drum hit, the same recording that the crash was made from.
    EXPECT_EQ(kit_test::read_file(folder / "kit" / "V_02_hihat_open.txt"),
              kit_test::read_file(folder / "kit" / "V_01_crash.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "kit" / "V_01_ride.txt"));

    const kit_test::run_result check = kit_test::run_kit_program({"check", kit});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_NE(check.out.find("--cymbals: yes.\n--ride: no, it lacks the ride's files.\n"), std::string::npos)
        << check.out;

    // The limit of five holds for cymbals as for drums, and naming the same file six times still
    // counts as six.
    const kit_test::run_result too_many = kit_test::run_kit_program(
        {"import", kit, "--kick", hit, "--snare", hit, "--tom1", hit, "--tom2", hit, "--floor", hit, "--ride", hit, hit,
         hit, hit, hit, hit});
    EXPECT_EQ(too_many.exit_status, 2);
    EXPECT_NE(too_many.err.find("--ride takes at most five recordings, not 6."), std::string::npos) << too_many.err;
}

TEST(CommandLine, ImportOfAFileThatIsNotAudioNamesItAndFails)
{
    kit_test::temp_folder folder;
    const std::string notes = (folder / "notes.txt").string();
    kit_test::write_file(notes, "hello\n");
    const std::string kit = (folder / "kit").string();
    const kit_test::run_result r = kit_test::run_kit_program(
        {"import", kit, "--kick", notes, "--snare", notes, "--tom1", notes, "--tom2", notes, "--floor", notes});
    // The command line was well formed, so an unreadable recording ends in status 1 and not 2.
    // Standard output stays empty, because no kit was written that could be announced there.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot read '" + notes + "' as audio"), std::string::npos) << r.err;
}

}  // namespace
