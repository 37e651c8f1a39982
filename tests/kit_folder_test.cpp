// Where drumdice finds its kit: --kit, the working directory, the XDG data folders, and no
// kit anywhere, which stops the run before its first question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "score/drum_kit.h"
#include "audio/kit_folder.h"
#include "settings/drumdice_run.h"
#include "test_support.h"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::scoped_env;
using test_support::scripted_input;
using test_support::temp_dir;
using test_support::working_dir;
using test_support::write_file;

namespace {

void write_small_kit(const fs::path& folder, float level)
{
    fs::create_directories(folder);
    int k = 0;
    for (const kit_entry& entry : kKitLoadOrder) {
        const float value = level * static_cast<float>(++k) / 30.0f;
        write_file(folder / entry.file_name,
                   std::string("[kit]\n").append(std::to_string(value)).append("\n").append(std::to_string(-value)).append("\n0.1\n-0.1\n"));
    }
}

// A place looked in, as the cases name it; each is a folder under one temporary root.
// "work" is the working directory; the others are data folders, whose kit is drumdice/kit.
struct search_case {
    const char* name;
    std::vector<const char*> with_kit;               // places that hold a kit file
    std::map<std::string, const char*> environment;  // nullptr: unset; "{root}" is the root
    const char* expected;                            // the place played, or "" for none
};

// Text around a folder's name, as a message puts it.
std::string around(const char* before, const fs::path& folder, const char* after)
{
    return std::string(before).append(folder.string()).append(after);
}

std::string with_root(const std::string& value, const fs::path& root)
{
    std::string text = value;
    for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root.string());
    return text;
}

fs::path place_folder(const std::string& place, const fs::path& root)
{
    if (place == "work") return root / "work";
    if (place == "home") return root / "home" / ".local" / "share" / "drumdice" / "kit";
    return root / place / "drumdice" / "kit";
}

class KitSearch : public ::testing::TestWithParam<search_case> {};

}  // namespace

TEST_P(KitSearch, PlaysTheFirstPlaceThatHoldsAnyKitFile)
{
    const search_case& c = GetParam();
    const temp_dir root;
    fs::create_directories(root / "work");
    for (const char* place : c.with_kit) {
        fs::create_directories(place_folder(place, root.path()));
        write_file(place_folder(place, root.path()) / "V48_snare_tight.txt", "[kit]\n0.5\n0.5\n");
    }
    // Every variable the search reads, as the case sets it; the rest of the machine stays out.
    std::map<std::string, const char*> environment = {
        {"HOME", "{root}/home"}, {"XDG_DATA_HOME", nullptr}, {"XDG_DATA_DIRS", "{root}/none"}};
    for (const auto& [name, value] : c.environment) environment[name] = value;
    std::vector<std::unique_ptr<scoped_env>> set;
    for (const auto& [name, value] : environment) {
        const std::string text = value ? with_root(value, root.path()) : "";
        set.push_back(std::make_unique<scoped_env>(name.c_str(), value ? text.c_str() : nullptr));
    }
    const working_dir here(root / "work");

    const kit_folder_search found = find_kit_folder(std::nullopt);
    if (*c.expected == '\0') {
        EXPECT_FALSE(found.folder) << *found.folder;
        return;
    }
    ASSERT_TRUE(found.folder);
    EXPECT_EQ(found.working_directory, std::string(c.expected) == "work");
    if (found.working_directory)
        EXPECT_EQ(*found.folder, ".");
    else
        EXPECT_EQ(*found.folder, place_folder(c.expected, root.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KitSearch,
    ::testing::Values(
        search_case{"WorkingDirectoryFirst", {"work", "data", "home", "sys1"},
                    {{"XDG_DATA_HOME", "{root}/data"}, {"XDG_DATA_DIRS", "{root}/sys1"}}, "work"},
        search_case{"DataHomeBeforeTheSystemFolders", {"data", "sys1"},
                    {{"XDG_DATA_HOME", "{root}/data"}, {"XDG_DATA_DIRS", "{root}/sys1"}}, "data"},
        search_case{"UnsetDataHomeIsTheHomeDefault", {"home", "data"}, {}, "home"},
        search_case{"EmptyDataHomeIsTheHomeDefault", {"home", "data"}, {{"XDG_DATA_HOME", ""}}, "home"},
        search_case{"RelativeDataHomeIsIgnored", {"home", "data"}, {{"XDG_DATA_HOME", "../data"}}, "home"},
        search_case{"NoHomeNoUserFolder", {"sys1"}, {{"HOME", nullptr}, {"XDG_DATA_DIRS", "{root}/sys1"}}, "sys1"},
        search_case{"SystemFoldersInTheirOrder", {"sys1", "sys2"},
                    {{"XDG_DATA_DIRS", "{root}/sys1:{root}/sys2"}}, "sys1"},
        search_case{"TheFirstSystemFolderThatHoldsOne", {"sys2"},
                    {{"XDG_DATA_DIRS", "{root}/sys1::{root}/sys2"}}, "sys2"},
        search_case{"RelativeSystemFolderIsIgnored", {"sys1", "sys2"},
                    {{"XDG_DATA_DIRS", "../sys1:{root}/sys2"}}, "sys2"},
        search_case{"AnEmptyKitFolderIsNoKit", {}, {{"XDG_DATA_DIRS", "{root}/sys1"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KitSearch, LooksInTheStandardSystemFoldersWhenNoneIsSet)
{
    const temp_dir root;
    const scoped_env home("HOME", root.path().c_str());
    const scoped_env data_home("XDG_DATA_HOME", nullptr);
    for (const char* unset_or_empty : {static_cast<const char*>(nullptr), ""}) {
        const scoped_env data_dirs("XDG_DATA_DIRS", unset_or_empty);
        EXPECT_EQ(kit_search_path(), (std::vector<fs::path>{".", root / ".local/share/drumdice/kit",
                                                            "/usr/local/share/drumdice/kit",
                                                            "/usr/share/drumdice/kit"}));
    }
}

// The runs below see only the kits they make.
class KitRun : public ::testing::Test {
protected:
    temp_dir root;
    scoped_env home{"HOME", (root / "home").c_str()};
    scoped_env data_home{"XDG_DATA_HOME", (root / "data").c_str()};
    scoped_env data_dirs{"XDG_DATA_DIRS", (root / "system").c_str()};

    struct run_result {
        int status;
        std::string out, err;
    };
    run_result run(const fs::path& where, const run_options& options = {})
    {
        fs::create_directories(where);
        const working_dir here(where);
        scripted_input input("beat\n120 1 1 1 100 100 100\n");
        std::ostringstream out, err;
        const int status = run_drumdice(input.in(), out, err, 42, options);
        return {status, out.str(), err.str()};
    }
};

TEST_F(KitRun, PlaysTheNamedOrFoundKitLikeARunInItsFolderAndSaysWhichOnStderr)
{
    const fs::path kit = root / "system" / "drumdice" / "kit";
    write_small_kit(kit, 1.0f);
    write_small_kit(root / "other", 0.5f);
    const run_result in_kit = run(kit);
    ASSERT_EQ(in_kit.status, 0) << in_kit.err;
    EXPECT_EQ(in_kit.err, "");

    const run_result found = run(root / "found");
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, in_kit.out);
    EXPECT_EQ(found.err, around("drumdice: playing the kit in '", kit, "'.\n"));
    EXPECT_EQ(read_file(root / "found" / "beat.wav"), read_file(kit / "beat.wav"));

    // --kit wins over the kit found, and even over one in the working directory.
    run_options options;
    options.kit = (root / "other").string();
    const run_result named = run(kit, options);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, around("drumdice: playing the kit in '", root / "other", "'.\n"));
    ASSERT_EQ(run(root / "other").status, 0);
    EXPECT_EQ(read_file(kit / "beat.wav"), read_file(root / "other" / "beat.wav"));
    EXPECT_NE(read_file(root / "found" / "beat.wav"), read_file(root / "other" / "beat.wav"));
}

TEST_F(KitRun, KeepsAKitWithFilesMissingPlayingAndNamesThem)
{
    const fs::path kit = root / "data" / "drumdice" / "kit";
    write_small_kit(kit, 1.0f);
    fs::remove(kit / "V_04Tom_2.txt");
    const run_result result = run(root / "work");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find(around("drumdice: playing the kit in '", kit, "'.\n")), std::string::npos);
    EXPECT_NE(result.err.find("'V_04Tom_2.txt' cannot be opened"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::exists(root / "work" / "beat.wav"));
}

TEST_F(KitRun, WithNoKitAnywhereAsksNothingWritesNothingAndExitsOne)
{
    fs::create_directories(root / "data" / "drumdice" / "kit");  // a kit folder with no kit file is no kit
    const run_result result = run(root / "work");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "") << "no question was asked";
    for (const fs::path& place : {fs::path(". (the working directory)"), root / "data/drumdice/kit",
                                  root / "system/drumdice/kit"})
        EXPECT_NE(result.err.find(around("\n  ", place, "\n")), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("drumdice-kit synth DIR"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--kit DIR"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(root / "work"));
}

TEST_F(KitRun, RefusesANamedFolderWithoutAKitEvenWhenAnotherIsFound)
{
    write_small_kit(root / "work", 1.0f);
    write_file(root / "file", "not a folder");
    fs::create_directories(root / "empty");
    const struct {
        fs::path folder;
        const char* said;
    } cases[] = {{root / "nowhere", "does not exist"},
                 {root / "file", "is not a folder"},
                 {root / "empty", "holds none of the 25 kit files"},
                 {root / "folders", "holds kit files, but none of them can be read (Is a directory)"}};
    for (const kit_entry& entry : kKitLoadOrder) fs::create_directories(root / "folders" / entry.file_name);
    for (const auto& c : cases) {
        run_options options;
        options.kit = c.folder.string();
        const run_result result = run(root / "work", options);
        EXPECT_EQ(result.status, 1) << c.folder;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(around("'", c.folder, "' named with --kit ").append(c.said)), std::string::npos)
            << result.err;
    }
    EXPECT_FALSE(fs::exists(root / "work" / "beat.wav"));
}

// Kit files that are all there but none of which can be read would play a silent track: the
// place is passed over as one without a kit, and said to be. Folders in the files' places
// stand for files the user may not read, which root always may.
TEST_F(KitRun, PassesOverAKitWhoseFilesCannotBeReadAndSaysSo)
{
    for (const kit_entry& entry : kKitLoadOrder) fs::create_directories(root / "work" / entry.file_name);
    const run_result refused = run(root / "work");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "") << "no question was asked";
    EXPECT_NE(refused.err.find("none of the 25 kit files can be read in any of these folders:\n  . (the working "
                               "directory): it holds kit files, but none of them can be read (Is a directory)\n"),
              std::string::npos)
        << refused.err;

    const fs::path kit = root / "data" / "drumdice" / "kit";
    write_small_kit(kit, 1.0f);
    const run_result played = run(root / "work");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err, "drumdice: the kit in the working directory holds kit files, but none of them can be read "
                          "(Is a directory); it is not played.\n" +
                              around("drumdice: playing the kit in '", kit, "'.\n"));
    EXPECT_TRUE(fs::exists(root / "work" / "beat.wav"));
}

namespace {

// chmod stops nobody who runs as root, so the unreadable kit is tried as the user nobody
// through setpriv; as any other user, as that user. Empty when neither can be done.
std::optional<std::string> as_unprivileged_user()
{
    if (geteuid() != 0) return std::string();
    const char* const setpriv = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    if (std::system((std::string(setpriv) + " true 2>/dev/null").c_str()) != 0) return std::nullopt;
    return std::string(setpriv);
}

}  // namespace

TEST(UnreadableKit, IsRefusedBeforeTheFirstQuestionAndAFolderThatCannotBeReadSaysPermissionDenied)
{
    const std::optional<std::string> user = as_unprivileged_user();
    if (!user) GTEST_SKIP() << "run as root without setpriv: no file is unreadable to root";
    const temp_dir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    write_small_kit(dir / "kit", 1.0f);
    for (const kit_entry& entry : kKitLoadOrder) fs::permissions(dir / "kit" / entry.file_name, fs::perms::none);
    // The build tree may lie in a folder only its owner may enter (a clone under mktemp -d),
    // so the other user runs a copy of the program from a folder anyone may enter.
    const temp_dir bin;
    const std::string program = (bin / "drumdice").string();
    fs::permissions(bin.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(DRUMDICE_BINARY, program);
    const std::string prefix = *user + " env XDG_DATA_HOME=/nonexistent XDG_DATA_DIRS=/nonexistent";
    const std::string input = "beat\n120 1 1 1 100 100 100\n";

    const struct {
        bool folder_unreadable;
        const char* arguments;
        const char* in;  // the working directory under dir
        const char* said;
    } cases[] = {
        {false, "--kit kit", ".",
         "drumdice: the kit folder 'kit' named with --kit holds kit files, but none of them can be read "
         "(Permission denied).\n"},
        {false, "", "kit", "  . (the working directory): it holds kit files, but none of them can be read (Permission denied)\n"},
        {true, "--kit kit", ".", "drumdice: the kit folder 'kit' named with --kit cannot be read: Permission denied.\n"},
    };
    for (const auto& c : cases) {
        if (c.folder_unreadable) fs::permissions(dir / "kit", fs::perms::none);
        const auto result = test_support::run_program(program, input, dir / c.in, prefix, c.arguments);
        EXPECT_EQ(result.exit_status, 1) << c.arguments;
        EXPECT_EQ(result.out, "") << "no question was asked";
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("No question was asked and no file was written."), std::string::npos);
    }
    fs::permissions(dir / "kit", fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing written";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "kit"), fs::directory_iterator()), 25) << "nothing written";
}
