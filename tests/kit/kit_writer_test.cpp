// Kit files reach the disk whole or not at all, and a failure names the file and the reason.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

#include "kit/kit_error.h"
#include "kit/kit_writer.h"
#include "kit_test_support.h"

namespace {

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
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        write_file_atomically(path, std::string(5000, 'x'));
    } catch (const kit_error& e) {
        const std::string message = e.what();
        const bool named =
            message.find(path.string()) != std::string::npos && message.find("File too large") != std::string::npos;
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

TEST(KitFolder, IsMadeWithItsParentsWhenMissing)
{
    kit_test::temp_folder folder;
    prepare_kit_folder(folder / "a" / "b");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a" / "b"));
    prepare_kit_folder(folder / "a" / "b");  // already there: nothing to do
}

TEST(KitFolder, IsRefusedWhenThePathIsAFile)
{
    kit_test::temp_folder folder;
    kit_test::write_file(folder / "plain", "x");
    EXPECT_THROW(prepare_kit_folder(folder / "plain"), kit_error);
    EXPECT_THROW(prepare_kit_folder(folder / "plain" / "kit"), kit_error);
}

}  // namespace
