// Kit files reach the disk whole or not at all, and a failure names the file and the reason.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

#include "kit_tool/kit_error.h"
#include "kit_tool/kit_writer.h"
#include "kit_test_support.h"

namespace {

// Checks that single files, whole kits and kit folders are written completely or refused with a
// useful error. Tests put earlier content in a temporary folder, call the writer, then compare the
// content and use files_in to show that no extra file stayed behind. Failures part way are forced
// by a file-size limit, set in a child process that reports its result through its exit code while
// the parent inspects the folder.
std::size_t files_in(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicWrite, ReplacesAnEarlierFileAndLeavesNothingElseBehind)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "hit.txt", "old");
    write_file_atomically(folder / "hit.txt", "new text\n");
    EXPECT_EQ(kit_test::read_file(folder / "hit.txt"), "new text\n");
    EXPECT_EQ(files_in(folder.path()), 1u);
}

TEST(AtomicWrite, NamesTheFileAndTheSystemsReasonWhenItCannotCreateIt)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "plain", "x");
    try {
        // A plain file stands where a folder is needed, so the system refuses the path whatever
        // the user's permissions.
        write_file_atomically(folder / "plain" / "hit.txt", "text");
        FAIL() << "no error";
    } catch (const kit_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find((folder / "plain" / "hit.txt").string()), std::string::npos) << message;
        EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
    }
}

// Exits 3 when the write failed with an error naming the file and the reason.
[[noreturn]] void write_past_a_size_limit(const std::filesystem::path& path)
{
    // By default this signal kills a process that writes past its limit. Ignored, it lets the
    // write return an error, which the writer can then report. The order matters: the signal is
    // dealt with before the write.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        write_file_atomically(path, std::string(5000, 'x'));
    } catch (const kit_error& e) {
        const std::string message = e.what();
        const bool named =
            message.find(path.string()) != std::string::npos && message.find("File too large") != std::string::npos;
        // Separate codes tell a poorly worded error (4) from a write that raised none (5).
        std::exit(named ? 3 : 4);
    }
    std::exit(5);
}

TEST(AtomicWrite, KeepsTheEarlierFileWhenAWriteFailsPartWay)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "hit.txt", "earlier");
    // In a child process: a file-size limit makes the write fail after 1000 bytes.
    EXPECT_EXIT(write_past_a_size_limit(folder / "hit.txt"), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(kit_test::read_file(folder / "hit.txt"), "earlier");
    EXPECT_EQ(files_in(folder.path()), 1u);
}

// Exits 3 when write_kit failed and said that no kit file was replaced. Every file fits the
// file-size limit but the 43rd, a cymbal's, as on a disk that fills up late in the kit.
[[noreturn]] void write_a_kit_that_fills_the_disk(const std::filesystem::path& folder)
{
    std::array<sample, kAllKitFiles> kit;
    for (sample& record : kit) {
        record.header = "[new]";
        record.left = {0.25f, -0.25f};
        record.right = {0.5f, -0.5f};
    }
    // Index 42 is the 43rd record. Its 4000 values take several characters each as text, well past
    // the 4000-byte limit, while the other records hold four short values.
    kit[42].left.assign(2000, 0.123456f);
    kit[42].right.assign(2000, -0.123456f);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4000, 4000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        write_kit(folder, kit);
    } catch (const kit_error& e) {
        const std::string message = e.what();
        // Both phrases are required: the system's reason, and the promise about the earlier kit
        // that the parent then checks on disk.
        std::exit(message.find("File too large") != std::string::npos &&
                          message.find("no kit file was replaced") != std::string::npos
                      ? 3
                      : 4);
    }
    std::exit(5);
}

TEST(KitWrite, ReplacesNoFileOfTheEarlierKitWhenALaterFileFails)
{
    kit_test::temp_folder folder;
    for (std::size_t k = 0; k < kAllKitFiles; ++k)
        kit_test::write_file(folder / kit_file_entry(k).file_name, "earlier\n");
    // The limit ends with the child, so the parent can still write files normally afterwards.
    EXPECT_EXIT(write_a_kit_that_fills_the_disk(folder.path()), ::testing::ExitedWithCode(3), "");
    for (std::size_t k = 0; k < kAllKitFiles; ++k)
        EXPECT_EQ(kit_test::read_file(folder / kit_file_entry(k).file_name), "earlier\n") << kit_file_entry(k).file_name;
    EXPECT_EQ(files_in(folder.path()), kAllKitFiles) << "a temporary file was left";
}

TEST(KitWrite, PutsTheWholeKitInPlace)
{
    kit_test::temp_folder folder;
    // Names come from the load order here but from kit_file_entry below. A name missing from the
    // latter would raise the final count above kAllKitFiles.
    for (const kit_entry& entry : kKitLoadOrder) kit_test::write_file(folder / entry.file_name, "earlier\n");
    std::array<sample, kAllKitFiles> kit;
    for (std::size_t k = 0; k < kit.size(); ++k) {
        kit[k].header = "[new " + std::to_string(k) + "]";
        kit[k].left = {0.5f};
        kit[k].right = {-0.5f};
    }
    write_kit(folder.path(), kit);
    // The index in each header exposes records written under the wrong name. Record 7 must read
    // "[new 7]", then the left channel, then the right, each on its own line.
    for (std::size_t k = 0; k < kit.size(); ++k)
        EXPECT_EQ(kit_test::read_file(folder / kit_file_entry(k).file_name), "[new " + std::to_string(k) + "]\n0.5\n-0.5\n");
    EXPECT_EQ(files_in(folder.path()), kAllKitFiles);
}

TEST(KitFolder, IsMadeWithItsParentsWhenMissing)
{
    kit_test::temp_folder folder;
    // Neither a nor b exists yet, so two levels have to be made.
    prepare_kit_folder(folder / "a" / "b");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a" / "b"));
    prepare_kit_folder(folder / "a" / "b");  // already there: nothing to do
}

TEST(KitFolder, IsRefusedWhenThePathIsAFile)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "plain", "x");
    EXPECT_THROW(prepare_kit_folder(folder / "plain"), kit_error);
    // Here the file is the parent of the wanted folder, so making the missing parents has to fail
    // as well.
    EXPECT_THROW(prepare_kit_folder(folder / "plain" / "kit"), kit_error);
}

}  // namespace
