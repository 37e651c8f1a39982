// The MIDI and stem writers' modules: the built program writes with them what the linked writers
// write, and a run that needs a missing or broken one ends before the first question.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

#include "linked_writers.h"
#include "settings/module_loader.h"
#include "test_support.h"
#include "text/printable.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_program;
using test_support::temp_dir;

// The first answer becomes the stem of the written names: "beat" leads to beat.wav, beat.mid and
// beat-kick.wav in the checks below.
constexpr const char* kAnswers = "beat\n120 1 1 1 100 100 100\n";

// Counts the direct entries, subfolders included, without descending into them. The empty braces
// become a default directory_iterator, which is the end position. A folder that does not exist
// throws.
std::size_t files_in(const fs::path& folder) { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

// A copy of the built program in a folder of its own, bin/, with a tiny kit to play in work/.
struct lone_program {
    // Declared first because members are initialised in this order and both paths below are built
    // from it.
    temp_dir dir;
    fs::path program = dir / "bin" / "drumdice";
    fs::path work = dir / "work";
    lone_program()
    {
        // copy_file creates no folders, so bin/ has to exist before the program is copied into it.
        fs::create_directories(program.parent_path());
        fs::create_directories(work);
        fs::copy_file(DRUMDICE_BINARY, program);
        test_support::write_tiny_kit(work);
    }
    // Where the copy looks for a module first, and where it looks last: the package's folder.
    fs::path first_place(const module_name& name) const { return module_folders(program).front() / name.file; }
    // front() and back() need a list with something in it; module_folders returns none for an
    // empty path, so program must stay set.
    fs::path package_place(const module_name& name) const { return module_folders(program).back() / name.file; }
};

struct missing_case {
    const char* what;
    const char* arguments;
    const module_name* named;  // the module the message names; none: the run goes ahead
};

class ProgramWithoutModules : public ::testing::TestWithParam<missing_case> {};

struct broken_case {
    const char* what;
    const char* module_file;  // what lies where the MIDI writer should be; null: garbage
    const char* arguments;
    // A std::string and not a pointer, since one case joins its text from kModuleVersion at run
    // time.
    std::string said;  // in the message; empty: the run goes ahead
};

class ProgramWithABrokenMidiModule : public ::testing::TestWithParam<broken_case> {};

}  // namespace

// One run is a separate process, the other a call inside this one. Both get the same answers, kit,
// seed 3 and options, so the files can be compared byte for byte.
TEST(WriterModules, WriteTheSameMidiFileAndStemsForTheBuiltProgramAsTheLinkedWriters)
{
    const temp_dir linked, built;
    test_support::write_tiny_kit(linked.path());
    test_support::write_tiny_kit(built.path());
    const auto result = run_program(DRUMDICE_BINARY, kAnswers, built.path(), "", "--seed 3 --midi --stems --loop");
    ASSERT_EQ(result.exit_status, 0) << result.err;
    {
        const test_support::working_dir here(linked.path());
        test_support::scripted_input input(kAnswers);
        std::ostringstream out, err;
        run_options options;
        // These mirror the --midi --stems --loop given to the built program; changing one side
        // alone makes the comparison meaningless.
        options.midi = options.stems = options.loop = true;
        ASSERT_EQ(run_drumdice(input.in(), out, err, 3, options, test_support::linked_writers()), 0) << err.str();
    }
    for (const char* name : {"beat.wav", "beat.mid", "beat-kick.wav", "beat-tom1.wav", "beat-tom2.wav",
                             "beat-floor.wav", "beat-snare.wav"}) {
        // Existence is asserted before the contents are compared, so a file the program did not
        // write fails here under its own name.
        ASSERT_TRUE(fs::exists(built / name)) << name;
        EXPECT_EQ(read_file(built / name), read_file(linked / name)) << name;
    }
}

TEST(WriterModules, AreLookedForOnlyBesideTheProgramItself)
{
    // rfind from position 0 can match only at the start, so this is a prefix test: /opt/drumdice/x
    // passes, /usr/lib/x fails.
    for (const fs::path& folder : module_folders("/opt/drumdice/bin/drumdice"))
        EXPECT_EQ(folder.string().rfind("/opt/drumdice/", 0), 0u) << folder;
    EXPECT_TRUE(module_folders("").empty());
    // Ties the test to the name of its own executable; renaming that target means changing this
    // line.
    EXPECT_EQ(running_executable().filename(), "drumdice_tests");
}

TEST_P(ProgramWithoutModules, AsksNothingAndWritesNothingWhenAnOptionNeedsOne)
{
    const missing_case& c = GetParam();
    const lone_program lone;
    const auto result = run_program(lone.program.string(), kAnswers, lone.work, "", c.arguments);
    // Without a needed module the run must succeed with an empty error stream, so even a warning
    // about the absent writers fails the case.
    if (c.named == nullptr) {
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(fs::exists(lone.work / "beat.wav"));
        return;
    }
    // The place named is under the copy's own folder, not the build folder nor the working one.
    const fs::path place = lone.package_place(*c.named);
    // The slash added to the prefix keeps a sibling folder whose name merely begins the same from
    // matching.
    EXPECT_EQ(place.string().rfind(lone.dir.path().string() + "/", 0), 0u) << place;
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    // The whole message is compared, so any rewording in the program has to be repeated here. The
    // path is the last place searched, whereas a broken module is reported at the place where it
    // was found.
    EXPECT_EQ(result.err, "drumdice: " + std::string(c.named->option) + " needs " + c.named->role + " " +
                              quoted_path(place) +
                              ", which is missing; reinstall drumdice to restore it. No question was asked and no "
                              "file was written.\n");
    // The kit accounts for all 25 entries; a 26th would be output left behind by the refused run.
    EXPECT_EQ(files_in(lone.work), 25u) << "only the kit";
}

// MidiAndStems passes --stems first yet expects the MIDI module, so the order of the arguments
// does not decide which one is reported. The what strings become test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramWithoutModules,
    ::testing::Values(missing_case{"OnlyTheWavFile", "--seed 1", nullptr},
                      missing_case{"OnlyTheWavFileWithEveryOtherOption",
                                   "--seed 1 --loop --swing 60 --style rock --meter 3/4", nullptr},
                      missing_case{"Midi", "--seed 1 --midi", &kMidiModule},
                      missing_case{"Stems", "--seed 1 --stems", &kStemModule},
                      missing_case{"MidiAndStems", "--stems --midi", &kMidiModule}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_P(ProgramWithABrokenMidiModule, SaysWhatIsWrongWithItBeforeAnyQuestion)
{
    const broken_case& c = GetParam();
    const lone_program lone;
    // Put in the first place searched, so the lookup meets this file before it reaches any later
    // folder.
    const fs::path place = lone.first_place(kMidiModule);
    fs::create_directories(place.parent_path());
    // The garbage starts with the ELF signature and then breaks off. Its literal is split in two
    // because E is a hex digit and would otherwise be read as part of the \x7f escape.
    if (c.module_file != nullptr)
        fs::copy_file(c.module_file, place);
    else
        test_support::write_file(place, "\x7f" "ELF and then nothing");
    const auto result = run_program(lone.program.string(), kAnswers, lone.work, "", c.arguments);
    // The broken file is in place here too, so success shows that a run without --midi is not
    // stopped by it.
    if (c.said.empty()) {
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_TRUE(fs::exists(lone.work / "beat.wav"));
        return;
    }
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    const std::string needs = "drumdice: --midi needs the MIDI writer " + quoted_path(place) + ", which ";
    EXPECT_EQ(result.err.rfind(needs, 0), 0u) << result.err;
    // The expected text starts with the same "which " that ends the prefix above, so the two
    // overlap by design. Two cases stop at the opening bracket, leaving the detail after it
    // unchecked.
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("reinstall drumdice"), std::string::npos) << result.err;
    EXPECT_EQ(files_in(lone.work), 25u) << "only the kit";
}

// The stem writer stands in for a library that loads but lacks the MIDI entry point. In
// FromAnotherVersion the stem module is needed as well and was never copied, yet the MIDI one is
// what gets reported.
INSTANTIATE_TEST_SUITE_P(
    Modules, ProgramWithABrokenMidiModule,
    ::testing::Values(
        broken_case{"CutShort", nullptr, "--midi", "which cannot be loaded ("},
        broken_case{"WithoutTheEntryPoint", DRUMDICE_STEM_MODULE, "--midi", "which is not one of drumdice's modules ("},
        broken_case{"FromAnotherVersion", DRUMDICE_OTHER_VERSION_MODULE, "--midi --stems",
                    ("which belongs to another version of drumdice (module version " +
                     std::to_string(kModuleVersion + 1) + ", this program's " + std::to_string(kModuleVersion) + ")")},
        broken_case{"NotNeeded", nullptr, "--seed 1 --loop", ""}),
    [](const auto& info) { return std::string(info.param.what); });
