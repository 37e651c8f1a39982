// Two runs on one name at once: whichever puts its files in place last, the name's files are
// all of one run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

constexpr const char* kAnswers = "beat\n120 2 1 1 60 60 60\n";
const char* const kSet[] = {"beat.wav", "beat-kick.wav", "beat-tom1.wav", "beat-tom2.wav", "beat-floor.wav",
                            "beat-snare.wav"};

std::map<std::string, std::string> set_in(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> files;
    for (const char* name : kSet) files[name] = read_file(dir / name);
    return files;
}

// Starts drumdice in the background in dir, with the environment given (for drumdice alone);
// its exit status goes to dir/STATUS_FILE.
void start_run(const std::filesystem::path& dir, unsigned seed, const std::string& status_file,
               const std::string& environment = "")
{
    write_file(dir / ("answers" + std::to_string(seed)), kAnswers);
    const std::string command = "cd '" + dir.string() + "' && ( timeout 120 env " + environment + " '" DRUMDICE_BINARY
                                "' --stems --seed " + std::to_string(seed) + " < answers" + std::to_string(seed) +
                                " > /dev/null 2> " + status_file + ".err; echo $? > " + status_file + ".part && mv " +
                                status_file + ".part " + status_file + " ) &";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

bool wait_for(const std::filesystem::path& file, std::chrono::milliseconds longest)
{
    const auto until = std::chrono::steady_clock::now() + longest;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

TEST(TwoRunsOnOneName, LeaveTheWholeSetOfOneRunWhenOneIsHeldBackBetweenItsRenames)
{
    // Each seed's set on its own, to tell the runs' files apart.
    std::map<std::string, std::string> alone[2];
    for (const unsigned seed : {1u, 2u}) {
        const temp_dir solo;
        test_support::write_tiny_kit(solo.path());
        start_run(solo.path(), seed, "status");
        ASSERT_TRUE(wait_for(solo / "status", std::chrono::minutes(2)));
        ASSERT_EQ(read_file(solo / "status"), "0\n") << read_file(solo / "status.err");
        alone[seed - 1] = set_in(solo.path());
    }
    for (const char* name : {"beat.wav", "beat-kick.wav"}) ASSERT_NE(alone[0][name], alone[1][name]) << name;

    // The first run is held once its WAV file is in place, before its stems are; the second
    // runs meanwhile, and has a second to finish before the first is let go.
    const temp_dir dir;
    const temp_dir signals;
    test_support::write_tiny_kit(dir.path());
    start_run(dir.path(), 1, "first",
              "RENAME_HOLD_TARGET=beat.wav RENAME_HOLD_FOLDER='" + signals.path().string() +
                  "' LD_PRELOAD='" DRUMDICE_RENAME_HOLD "' \"ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0\"");
    ASSERT_TRUE(wait_for(signals / "held", std::chrono::minutes(2))) << read_file(dir / "first.err");
    start_run(dir.path(), 2, "second");
    wait_for(dir / "second", std::chrono::seconds(1));
    write_file(signals / "go", "");
    ASSERT_TRUE(wait_for(dir / "first", std::chrono::minutes(2)));
    ASSERT_TRUE(wait_for(dir / "second", std::chrono::minutes(2)));
    EXPECT_EQ(read_file(dir / "first"), "0\n") << read_file(dir / "first.err");
    EXPECT_EQ(read_file(dir / "second"), "0\n") << read_file(dir / "second.err");

    const std::map<std::string, std::string> left = set_in(dir.path());
    const bool first_whole = left == alone[0];
    const bool second_whole = left == alone[1];
    EXPECT_TRUE(first_whole || second_whole) << "the WAV file is the "
                                             << (left.at("beat.wav") == alone[0]["beat.wav"] ? "first" : "second")
                                             << " run's, the kick's stem the "
                                             << (left.at("beat-kick.wav") == alone[0]["beat-kick.wav"] ? "first" : "second")
                                             << " run's";
}
